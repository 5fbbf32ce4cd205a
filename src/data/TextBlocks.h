#pragma once

#include <QString>

// The texts of a large load written one after another into a few shared blocks of characters, in place of a
// heap block for every cell: each text is an ordinary QString that holds a reference on its block, so it lives on
// after the load, the snapshot and this object, and a change to one (which first copies it out, as any shared
// QString does) never touches another. A block is freed when its last text goes.
//
// A text is first written at room(); keep() then makes it a QString, or the next text is written over it, so that
// a text found equal to the one before it costs nothing.
class TextBlocks
{
public:
    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Texts longer than this are no block's business (nullptr from room()): one long cell would strand the rest of
    // a block, and a QString of its own costs one allocation among thousands.
    static constexpr qsizetype LongText = 1024;

    // Room for a text of `length` characters (at most LongText) at the end of the current block, or of a new one.
    char16_t* room(qsizetype length);
    // The `length` characters just written at room(), as a QString on the block.
    QString keep(qsizetype length);

private:
    QString::DataPointer m_block;
    char16_t* m_next = nullptr;
    qsizetype m_left = 0;
    qsizetype m_nextBlockSize = 2048;
};

// Widens `length` bytes of ASCII into `out`; false (with `out` partly written) at the first byte that is not ASCII.
bool widenAscii(const char* bytes, qsizetype length, char16_t* out);

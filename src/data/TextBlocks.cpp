#include "data/TextBlocks.h"

#include <algorithm>
#include <utility>

namespace {
// A block's size stops growing here (a quarter of a megabyte of characters): a text copied out of a snapshot
// keeps its whole block alive, so a block stays small beside a table that needed many.
constexpr qsizetype LargestBlock = 128 * 1024;
} // namespace

char16_t* TextBlocks::room(qsizetype length)
{
    if (length < 0 || length > LongText)
        return nullptr;
    // One more for the terminating zero that every QString's data has.
    if (m_left < length + 1) {
        const qsizetype size = std::max(m_nextBlockSize, length + 1);
        m_nextBlockSize = std::min(LargestBlock, m_nextBlockSize * 2);
        auto [header, chars] = QTypedArrayData<char16_t>::allocate(size);
        if (!header)
            return nullptr;
        // Holds the block's first reference until the next block takes its place; each text holds one more.
        m_block = QString::DataPointer(header, chars, 0);
        m_next = chars;
        m_left = size;
    }
    return m_next;
}

QString TextBlocks::keep(qsizetype length)
{
    char16_t* const chars = m_next;
    chars[length] = u'\0';
    m_next += length + 1;
    m_left -= length + 1;
    m_block.d_ptr()->ref();
    return QString(QString::DataPointer(m_block.d_ptr(), chars, length));
}

bool widenAscii(const char* bytes, qsizetype length, char16_t* out)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        any |= b;
        out[i] = b;
    }
    return any < 0x80;
}

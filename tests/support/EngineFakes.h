#pragma once

#include "data/MessageBox.h"
#include "engine/Beeper.h"
#include "engine/EvaluatedRow.h"
#include "engine/ProgramStarter.h"
#include "engine/Views.h"
#include "support/RecordingMessageBox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Recording stand-ins for the windows and services that the engine drives. They keep what the engine did to
// them, so that tests can check the order and the values of the calls.

// A top-level window's outer geometry over any of the engine's window views; every setLeft/setTop is counted.
template <typename View> class GeometryRecorder : public View
{
public:
    double left() override { return touched(), m_left; }
    double top() override { return touched(), m_top; }
    double width() override { return touched(), m_width; }
    double height() override { return touched(), m_height; }
    void setLeft(double twips) override
    {
        touched();
        m_left = twips;
        ++leftWrites;
    }
    void setTop(double twips) override
    {
        touched();
        m_top = twips;
        ++topWrites;
    }
    void place(double left, double top, double width, double height)
    {
        touched();
        m_left = left;
        m_top = top;
        m_width = width;
        m_height = height;
    }

    int leftWrites = 0;
    int topWrites = 0;

protected:
    // Called on every use of the window.
    virtual void touched() {}
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
};

class RecordingClockView final : public GeometryRecorder<ClockView>
{
public:
    RecordingClockView() { place(10170, 0, 1830, 525); }
    void setDateCaption(const QString& text) override { dateCaption = text; }
    void setTimeCaption(const QString& text) override { timeCaption = text; }

    QString dateCaption;
    QString timeCaption;
};

// One write on the reminder canvas, with the colour and weight in force.
struct CanvasWrite
{
    int column = 0;
    QString text;
    bool endsLine = false;
    int red = 0, green = 0, blue = 0;
    bool bold = false;
};

// frmMsgOut as the engine sees it: created on first use with its design values, discarded on request.
class RecordingReminderView final : public GeometryRecorder<ReminderView>
{
public:
    // Design values: a client area of 5160 twips wide, Frame1 5004 x 684 at 96, 384.
    static constexpr double DesignClientWidth = 5160;
    static constexpr double DesignClientHeight = 2925;
    static constexpr double FrameWidth = 5004;
    static constexpr double FrameHeight = 684;
    // Borders and title bar around the client area.
    static constexpr double BorderWidth = 90;
    static constexpr double TitleAndBorderHeight = 405;

    bool isVisible() override { return use(), visible; }
    void discard() override;
    void show() override
    {
        use();
        visible = true;
        ++shows;
    }
    void setCaption(const QString& text) override { use(), caption = text; }
    void setOuterHeight(double twips) override
    {
        use();
        m_height = twips;
        outerHeights.append(twips);
    }
    double clientWidth() override { return use(), m_width - BorderWidth; }
    double clientHeight() override { return use(), m_height - TitleAndBorderHeight; }
    double frameWidth() override { return use(), FrameWidth; }
    double frameHeight() override { return use(), FrameHeight; }
    void setFramePosition(double left, double top) override
    {
        use();
        frameLeft = left;
        frameTop = top;
    }
    void setTimeoutCaption(const QString& text) override
    {
        use();
        timeoutCaption = text;
        timeoutCaptions.append(text);
    }
    void setTextColour(int red, int green, int blue) override
    {
        use();
        m_red = red;
        m_green = green;
        m_blue = blue;
    }
    void setBold(bool bold) override { use(), m_bold = bold; }
    void writeAt(int column, const QString& text, bool endsLine) override
    {
        use();
        writes.append({column, text, endsLine, m_red, m_green, m_blue, m_bold});
    }
    void addPlainLine(const QString& text) override { use(), plainLines.append(text); }
    // 180 twips a line (a 12-pixel line at 96 DPI) unless a test sets another line height.
    double writtenHeight() override
    {
        use();
        int lines = 0;
        for (const CanvasWrite& w : writes)
            lines += w.endsLine ? 1 : 0;
        return lines * lineHeightTwips;
    }
    double lineHeightTwips = 180;

    // The canvas as lines of text: each write padded to its column, a new line after every line end.
    QStringList canvasLines() const;

    bool exists = false;
    bool visible = false;
    int creations = 0;
    int discards = 0;
    int shows = 0;
    QString caption;
    QString timeoutCaption;
    QStringList timeoutCaptions; // every write since the test began, across discards
    QList<double> outerHeights;  // every setOuterHeight since the test began
    QStringList plainLines;      // every addPlainLine since the window was created
    double frameLeft = 0;
    double frameTop = 0;
    QList<CanvasWrite> writes; // of the current window only

protected:
    void touched() override { use(); }

private:
    // Any use of an absent window creates it, hidden, at the top-left corner.
    void use();
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_bold = false;
};

class RecordingEditorView final : public EditorView
{
public:
    bool isVisible() override { return visible; }
    qint64 navigatorAbsolutePosition() override { return absolutePosition; }
    qint64 navigatorRecordCount() override { return recordCount; }
    void setNavigatorCaption(const QString& text) override
    {
        caption = text;
        ++captionWrites;
    }
    QString displayTimeText() override
    {
        ++displayTimeReads;
        return displayTime;
    }

    bool visible = false;
    qint64 absolutePosition = -1;
    qint64 recordCount = 0;
    QString caption;
    int captionWrites = 0;
    QString displayTime = QStringLiteral("50");
    int displayTimeReads = 0;
};

class RecordingBeeper final : public Beeper
{
public:
    void beep(int times) override
    {
        beeps += times;
        ++batches;
    }
    int beeps = 0;
    // The calls: one for every pass that beeped.
    int batches = 0;
};

class RecordingProgramStarter final : public ProgramStarter
{
public:
    struct Start
    {
        QString commandLine;
        QString workingFolder;
        int showCode = 0;
    };
    bool start(const QString& commandLine, const QString& workingFolder, int showCode, QString* error) override
    {
        attempts.append({commandLine, workingFolder, showCode});
        const bool ok = !fails || !fails(commandLine);
        if (!ok && error)
            *error = QStringLiteral("refused by the test");
        return ok;
    }
    using ProgramStarter::start;
    QList<Start> attempts;
    // Which command lines fail; none when unset.
    std::function<bool(const QString&)> fails;
};

// The decisions and actions of the rows as plain functions, recording the order of the actions. Every row is due
// in every pass unless `due` says otherwise.
class ScriptedRowEvaluator final : public RowEvaluator
{
public:
    RowDecision decide(qsizetype row) override
    {
        ++questions;
        return RowDecision{!due || due(row), false};
    }
    void carryOut(qsizetype row, const RowDecision& decision) override
    {
        if (!decision.fires)
            return;
        rows.append(row);
        if (onRow)
            onRow(row);
    }
    QList<qsizetype> rows;
    std::function<void(qsizetype)> onRow;
    std::function<bool(qsizetype)> due;
    qint64 questions = 0;
};

class RecordingPassFinisher final : public PassFinisher
{
public:
    void FinishPass() override
    {
        ++finishes;
        if (onFinish)
            onFinish();
    }
    int finishes = 0;
    std::function<void()> onFinish;
};

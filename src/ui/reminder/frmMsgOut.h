#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QWidget>
#include <limits>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;

// The reminder window: a topmost text canvas that keeps what is written on it, with Frame1 (OK, the program's
// name and version, the countdown) lying above the canvas. The canvas keeps the texts themselves, with their
// places, colours and weights, and draws only those that an exposed part of the window shows: a catch-up batch of
// thousands of entries costs no more to show than the few that fit on the screen. The window is never taller than
// the screen; where the entries reach below Frame1, the canvas above it scrolls. Everything the engine reads or writes
// is in twips; the conversion to pixels happens here, through Twips, and the last value written is kept so that halves
// of a twip survive a write followed by a read.
//
// Outer size: the window manager owns the frame, and on X11 its size is known only once the window has been
// mapped. So the outer size is the client size plus the frame margins that the window system reports for this
// window when it has been shown; before that it is the client size plus an estimate, which the owner sets (the
// frame the window manager told for a window of this kind, or the one seen on an earlier reminder window of this
// run), or else the style's title bar height and window border.
class frmMsgOut final : public QWidget
{
    Q_OBJECT

public:
    // Design values, twips.
    static constexpr double ClientWidth = 5160.0;
    static constexpr double DesignHeight = 2925.0;
    // The height of one canvas line that the engine's sizing allows for: 600 twips an entry of three lines.
    static constexpr double LineTwips = 200.0;
    // Frame1 holds a second row under OK: the Snooze button, with the other intervals on its arrow.
    static constexpr double FrameHeightTwips = 1152.0;
    // The intervals on the Snooze button's arrow, in minutes.
    static constexpr int SnoozeChoices[] = {5, 10, 15, 30, 60};
    // How wide the arrow at the Snooze button's right end is, in pixels: a click there opens the menu.
    static constexpr int ArrowZonePixels = 22;
    // The tallest window X11 can map.
    static constexpr int MaxClientPixels = 32767;

    // tallestOuterHeight (twips): the screen's height, which the window's outer height never passes (0: no
    // limit but the window system's). frameEstimate: see above; empty means the style's.
    explicit frmMsgOut(double tallestOuterHeight = 0.0, const QMargins& frameEstimate = QMargins());
    ~frmMsgOut() override;

    // Outer position and size (twips).
    double outerLeft() const;
    double outerTop() const;
    double outerWidth() const;
    double outerHeight() const;
    void setOuterLeft(double twips);
    void setOuterTop(double twips);
    // Sets the client height so that the outer height becomes twips, or the tallest height where twips is more;
    // the width stays.
    void setOuterHeight(double twips);
    void setTallestOuterHeight(double twips);
    double clientWidth() const;
    double clientHeight() const;

    // Frame margins in pixels: the window system's once known, else the estimate.
    QMargins frameMargins() const;
    // True once the window manager has framed this window, that is after it was first shown.
    bool frameKnown() const;
    void setFrameEstimate(const QMargins& margins);

    // Frame1 (twips, relative to the client area).
    double frameWidth() const;
    double frameHeight() const;
    double frameLeft() const;
    double frameTop() const;
    void setFramePosition(double left, double top);

    void setTimeoutCaption(const QString& text);
    // The interval of the Snooze button itself ("SnoozeMinutes").
    void setSnoozeMinutes(int minutes);
    int snoozeMinutes() const { return m_snoozeMinutes; }
    // The menu of the other intervals, made at its first use.
    QMenu* snoozeMenu();

    // The canvas.
    void setTextColour(const QColor& colour);
    void setBold(bool bold);
    void writeAt(int column, const QString& text, bool endsLine);
    QColor textColour() const { return m_textColour; }
    // The font of what is written next: the fitted font of the dates and rules, or, with the bold flag on, the
    // message font, bold and at least as large as OK's caption, since the message is what the user must read.
    QFont canvasFont() const;
    QPointF writePosition() const { return m_writePosition; }
    // The bottom of the lowest line written so far, in twips.
    double writtenHeight() const;
    // The columns are those of the fitted font for every text, so that the message stands where the dates do.
    qreal columnWidth() const;
    // The line height of the current font.
    qreal lineHeight() const;
    // The whole canvas drawn unscrolled, in device-independent pixels from the top-left corner of the client
    // area: at least the client area, down to the lowest line written (at most MaxClientPixels).
    const QImage& canvas() const;
    // The whole text of the canvas line shown at pos (window coordinates), its pieces joined by two blanks;
    // empty where no line is shown. cut tells whether the window cuts the line off at its right edge.
    QString lineTextAt(const QPoint& pos, bool* cut = nullptr) const;
    // The line's text where it is cut off, else empty: what the tooltip over it shows.
    QString cutOffTextAt(const QPoint& pos) const;
    // How far the canvas is scrolled down, in pixels, and the bar that does it (hidden while all entries show).
    int scrollOffset() const;
    QScrollBar* scrollBar() const { return m_scroll; }
    static QColor background() { return QColor(192, 192, 192); }

signals:
    // OK was pressed or the window was closed: whoever owns the window discards it.
    void discardRequested();
    // Snooze was pressed, or one of its intervals chosen: the batch comes back after minutes; whoever owns the
    // window discards it.
    void snoozeRequested(int minutes);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A twips value written into a widget, kept while the widget still has the pixel value it produced.
    struct KeptTwips
    {
        double twips = 0.0;
        int pixels = std::numeric_limits<int>::min();
        double read(int actualPixels) const;
        void keep(double value, int actualPixels);
    };

    // One text as written: where (pixels from the top-left corner of the unscrolled canvas), in which colour and
    // weight. Its width is measured when something needs it: most texts end their line, and their width is
    // never asked for unless they are shown.
    struct Piece
    {
        QPointF at;
        QString text;
        QRgb colour = 0;
        bool bold = false;
        mutable qreal width = -1;
    };

    // The fonts are made on their first use (the engine's first write, a show), not with the window: the
    // hidden window that every tick keeps on the screen holds none.
    void prepareCanvas() const;
    const QFont& fontOf(bool bold) const { return bold ? m_messageFont : m_font; }
    const QFontMetricsF& metricsOf(bool bold) const;
    qreal widthOf(const Piece& piece) const;
    // The pieces whose line meets the canvas rows top to bottom (unscrolled pixels).
    std::pair<std::size_t, std::size_t> piecesBetween(qreal top, qreal bottom) const;
    // The part of the window the canvas shows, and the scroll bar's state for it.
    int canvasBottom() const;
    int visibleRight() const;
    void updateScrolling();
    void showSnoozeMenu();

    QFrame* m_frame1 = nullptr;
    QPushButton* m_butOK = nullptr;
    QLabel* m_lblAppName = nullptr;
    QLabel* m_lblTimeout = nullptr;
    QToolButton* m_butSnooze = nullptr;
    QMenu* m_mnuSnooze = nullptr;
    int m_snoozeMinutes = 10;
    bool m_snoozed = false;

    QMargins m_frameEstimate;
    KeptTwips m_left;
    KeptTwips m_top;
    KeptTwips m_outerHeight;
    KeptTwips m_clientWidth;
    KeptTwips m_clientHeight;
    KeptTwips m_frameLeft;
    KeptTwips m_frameTop;
    KeptTwips m_frameWidth;
    KeptTwips m_frameHeight;

    double m_tallestOuter = 0.0;
    // The last outer height asked for was more than the tallest: the entries that do not fit scroll.
    bool m_heightCut = false;
    QScrollBar* m_scroll = nullptr;
    std::vector<Piece> m_pieces;
    // The tallest line height of both fonts: a piece reaches at most this far below its top.
    mutable qreal m_tallestLine = 0.0;
    qreal m_writtenBottom = 0.0;
    QPointF m_writePosition;
    QColor m_textColour;
    bool m_bold = false;
    mutable bool m_prepared = false;
    mutable QFont m_font;
    mutable QFont m_messageFont;
    mutable std::optional<QFontMetricsF> m_metrics;
    mutable std::optional<QFontMetricsF> m_messageMetrics;
    mutable QImage m_rendered;
    mutable bool m_renderedValid = false;
};

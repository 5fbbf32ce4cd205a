#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QWidget>
#include <limits>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

// The reminder window: a topmost text canvas that keeps what is written on it, with Frame1 (OK, the program's
// name and version, the countdown) lying above the canvas. Everything the engine reads or writes is in twips;
// the conversion to pixels happens here, through Twips, and the last value written is kept so that halves of a
// twip survive a write followed by a read.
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
    // The tallest canvas kept: X11 cannot map a taller window, so nothing below this could ever be seen.
    static constexpr int MaxCanvasPixels = 32767;

    // canvasHeightHint (twips): how tall the kept image starts, normally the screen height, so that the engine's
    // writes into a screen-tall window need no growing. frameEstimate: see above; empty means the style's.
    explicit frmMsgOut(double canvasHeightHint = 0.0, const QMargins& frameEstimate = QMargins());
    ~frmMsgOut() override;

    // Outer position and size (twips).
    double outerLeft() const;
    double outerTop() const;
    double outerWidth() const;
    double outerHeight() const;
    void setOuterLeft(double twips);
    void setOuterTop(double twips);
    // Sets the client height so that the outer height becomes twips; the width stays.
    void setOuterHeight(double twips);
    double clientWidth() const;
    double clientHeight() const;

    // Frame margins in pixels: the window system's once known, else the estimate.
    QMargins frameMargins() const;
    // True once the window manager has framed this window, that is after it was first shown.
    bool frameKnown() const;
    void setFrameEstimate(const QMargins& margins);
    static QMargins styleFrameEstimate(const QWidget* window);

    // Frame1 (twips, relative to the client area).
    double frameWidth() const;
    double frameHeight() const;
    double frameLeft() const;
    double frameTop() const;
    void setFramePosition(double left, double top);

    void setTimeoutCaption(const QString& text);

    // The canvas.
    void setTextColour(const QColor& colour);
    void setBold(bool bold);
    void writeAt(int column, const QString& text, bool endsLine);
    QColor textColour() const { return m_textColour; }
    QFont canvasFont() const
    {
        prepareCanvas();
        return *m_font;
    }
    QPointF writePosition() const { return m_writePosition; }
    // The bottom of the lowest line written so far, in twips.
    double writtenHeight() const;
    qreal columnWidth() const;
    qreal lineHeight() const;
    // The kept image, in device-independent pixels from the top-left corner of the client area.
    const QImage& canvas() const
    {
        prepareCanvas();
        return m_canvas;
    }
    static QColor background() { return QColor(192, 192, 192); }

signals:
    // OK was pressed or the window was closed: whoever owns the window discards it.
    void discardRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A twips value written into a widget, kept while the widget still has the pixel value it produced.
    struct KeptTwips
    {
        double twips = 0.0;
        int pixels = std::numeric_limits<int>::min();
        double read(int actualPixels) const;
        void keep(double value, int actualPixels);
    };

    void ensureCanvasHeight(int pixels) const;
    // The canvas and its fitted font are made on their first use (the engine's first write, a show), not
    // with the window: the hidden window that every tick keeps on the screen holds neither.
    void prepareCanvas() const;
    std::optional<QMargins> shownFrame() const;

    QFrame* m_frame1 = nullptr;
    QPushButton* m_butOK = nullptr;
    QLabel* m_lblAppName = nullptr;
    QLabel* m_lblTimeout = nullptr;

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

    int m_canvasHintPixels = 0;
    mutable QImage m_canvas;
    QPointF m_writePosition;
    QColor m_textColour;
    mutable std::optional<QFont> m_font;
    // Set by the user's click into the window: from then on Enter, Escape and Space press OK. Before it no key
    // does, so that keys meant for another program cannot dismiss a reminder unread.
    bool m_clickedInto = false;
};

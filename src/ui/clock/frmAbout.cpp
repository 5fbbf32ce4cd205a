#include "ui/clock/frmAbout.h"

#include "data/ProgramInfo.h"
#include "engine/Views.h"
#include "platform/gui/HelpSystem.h"
#include "platform/gui/OuterFrame.h"
#include "platform/gui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

namespace {
constexpr double ButtonWidth = 960;
constexpr double ButtonHeight = 540;
constexpr int HelpTopic = 20;

} // namespace

frmAbout::frmAbout(HelpSystem& help, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_help(help)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setProperty("helpTopic", HelpTopic);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the box must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_lblApp = new QLabel(this);
    m_lblApp->setObjectName(QStringLiteral("lblApp"));
    QFont font(QStringLiteral("System"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    m_lblApp->setFont(font);
    m_lblApp->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblApp->setTextFormat(Qt::PlainText);
    m_lblApp->setContentsMargins(0, 0, 0, 0);
    m_lblApp->setMargin(0);
    m_lblApp->setIndent(0);

    m_butClose = new QPushButton(QStringLiteral("Close"), this);
    m_butClose->setObjectName(QStringLiteral("butClose"));
    m_butClose->setFixedSize(Twips::size(ButtonWidth, ButtonHeight));
    m_butClose->setDefault(true);
    connect(m_butClose, &QPushButton::clicked, this, &QWidget::close);
}

void frmAbout::setAboutText(const QString& text)
{
    m_lblApp->setText(text);
    // The label sizes itself to its text: the widest line, and the height of every line. A text ending with a
    // line break has an empty last line, which counts too; the button sits below it.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    const QFontMetrics metrics(m_lblApp->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int height = static_cast<int>(lines.size()) * metrics.lineSpacing();
    m_labelWidth = Twips::fromPixels(widest);
    m_labelHeight = Twips::fromPixels(height);
}

void frmAbout::layOut(const ScreenInfo& screen)
{
    // The window's size is its outer size, border and title bar included; the controls' places are inside
    // the client area.
    m_outerWidth = m_labelWidth + 500;
    m_outerHeight = 600 + m_labelHeight + ButtonHeight;
    m_outerTop = (screen.heightTwips() - m_outerHeight) / 2;
    m_outerLeft = (screen.widthTwips() - m_outerWidth) / 2;
    m_lblApp->setGeometry(Twips::rect(250, 100, m_labelWidth, m_labelHeight));
    m_butClose->move(Twips::point((m_outerWidth - ButtonWidth) / 2, 100 + m_labelHeight));
    applyGeometry();
}

void frmAbout::applyGeometry()
{
    m_appliedMargins = OuterFrame::marginsFor(this);
    const QSize outer = Twips::size(m_outerWidth, m_outerHeight);
    const QSize client(std::max(1, outer.width() - m_appliedMargins.left() - m_appliedMargins.right()),
                       std::max(1, outer.height() - m_appliedMargins.top() - m_appliedMargins.bottom()));
    setFixedSize(client);
    // A top-level move places the outer frame.
    move(Twips::point(m_outerLeft, m_outerTop));
}

bool frmAbout::isDiscarded() const
{
    return m_discarded;
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_discarded = true;
}

void frmAbout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_butClose->setFocus();
}

bool frmAbout::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    // The window manager frames a window after it is mapped; when its border and title bar turn out other
    // than estimated, lay the outer size out again with the real ones.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_outerWidth > 0) {
        const QMargins real = OuterFrame::framed(this);
        if (!real.isNull() && real != m_appliedMargins)
            applyGeometry();
    }
    return result;
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        m_help.showTopic(property("helpTopic").toInt());
        return;
    }
    QWidget::keyPressEvent(event);
}

AboutOwner::AboutOwner(const ScreenInfo& screen, HelpSystem& help) : m_screen(screen), m_help(help) {}

AboutOwner::~AboutOwner()
{
    if (m_window)
        delete m_window.data();
}

bool AboutOwner::exists() const
{
    return m_window && !m_window->isDiscarded();
}

frmAbout* AboutOwner::window()
{
    // A discarded box is on its way to deletion; the next use gets a fresh one.
    if (!exists())
        m_window = new frmAbout(m_help);
    return m_window;
}

QString AboutOwner::aboutText()
{
    const QString crlf = QStringLiteral("\r\n");
    const QStringList lines = {
        ProgramInfo::productName(),
        QStringLiteral("Version %1.%2.%3")
            .arg(ProgramInfo::versionMajor())
            .arg(ProgramInfo::versionMinor())
            .arg(ProgramInfo::versionRevision()),
        QString(),
        ProgramInfo::copyright(),
        QString(),
        QStringLiteral("Enquiries and Support:"),
        ProgramInfo::supportEmail(),
        QString(),
        QStringLiteral("Tickwell Home Page:"),
        ProgramInfo::homePage(),
    };
    QString text;
    for (const QString& line : lines)
        text += line + crlf;
    return text;
}

void AboutOwner::showAbout()
{
    frmAbout* box = window();
    box->setAboutText(aboutText());
    box->layOut(m_screen);
    // A window the user minimised comes back too: chosen again, it is wanted on the screen.
    if (box->isMinimized())
        box->showNormal();
    else
        box->show();
    box->raise();
    box->activateWindow();
}

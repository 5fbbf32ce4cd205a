#include "ui/clock/HelpViewer.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString linkScheme = QStringLiteral("topic");

QString titleOf(const HelpFile& file, int number)
{
    if (number == 0)
        return file.contentsTopic().title;
    if (const auto topic = file.topic(number))
        return topic->title;
    return QStringLiteral("topic %1").arg(number);
}

// One line of topic text as HTML: escaped, with [[n]] turned into a link titled like its topic.
QString inlineHtml(const HelpFile& file, const QString& line)
{
    static const QRegularExpression reference(QStringLiteral("\\[\\[(\\d+)\\]\\]"));
    QString html;
    qsizetype last = 0;
    auto it = reference.globalMatch(line);
    while (it.hasNext()) {
        const auto match = it.next();
        html += line.mid(last, match.capturedStart() - last).toHtmlEscaped();
        const int number = match.captured(1).toInt();
        html += QStringLiteral("<a href=\"%1:%2\">%3</a>")
                    .arg(linkScheme)
                    .arg(number)
                    .arg(titleOf(file, number).toHtmlEscaped());
        last = match.capturedEnd();
    }
    html += line.mid(last).toHtmlEscaped();
    return html;
}

// Topic text as HTML: blank lines part paragraphs, "- " lines are list items (a line indented by two blanks
// continues the item above), other lines indented by two blanks are shown as typed (examples and command
// lines), and the remaining lines of a paragraph flow together.
QString topicHtml(const HelpFile& file, const QString& text)
{
    enum class Block
    {
        None,
        Paragraph,
        List,
        Verbatim
    };
    Block block = Block::None;
    QString html;
    QStringList lines;
    const auto flush = [&] {
        if (!lines.isEmpty()) {
            switch (block) {
            case Block::Paragraph:
                html += QStringLiteral("<p>") + lines.join(QLatin1Char(' ')) + QStringLiteral("</p>");
                break;
            case Block::List:
                html +=
                    QStringLiteral("<ul><li>") + lines.join(QStringLiteral("</li><li>")) + QStringLiteral("</li></ul>");
                break;
            case Block::Verbatim:
                html += QStringLiteral("<pre>") + lines.join(QLatin1Char('\n')) + QStringLiteral("</pre>");
                break;
            case Block::None:
                break;
            }
        }
        lines.clear();
        block = Block::None;
    };
    const auto begin = [&](Block kind) {
        if (block != kind)
            flush();
        block = kind;
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            flush();
        } else if (line.startsWith(QLatin1String("- "))) {
            begin(Block::List);
            lines.append(inlineHtml(file, line.mid(2).trimmed()));
        } else if (block == Block::List && line.startsWith(QLatin1String("  ")) &&
                   !line.startsWith(QLatin1String("    "))) {
            lines.last() += QLatin1Char(' ') + inlineHtml(file, line.trimmed());
        } else if (line.startsWith(QLatin1String("  "))) {
            begin(Block::Verbatim);
            lines.append(line.mid(2).toHtmlEscaped());
        } else {
            begin(Block::Paragraph);
            lines.append(inlineHtml(file, line.trimmed()));
        }
    }
    flush();
    return html;
}

const QString HelpCaption = QStringLiteral("Tickwell Help");

// The window's caption names the help once: a page whose title already says it (the contents of the
// shipped file are titled "Tickwell Help") shows its title alone, any other page follows the name.
QString captionOf(const QString& pageTitle)
{
    const QString title = pageTitle.trimmed();
    if (title.isEmpty())
        return HelpCaption;
    const bool saysIt = title.startsWith(HelpCaption, Qt::CaseInsensitive) &&
                        (title.size() == HelpCaption.size() || !title.at(HelpCaption.size()).isLetterOrNumber());
    if (saysIt)
        return title;
    return HelpCaption + QStringLiteral(" - ") + title;
}

QString problemHtml(const QString& reason)
{
    return QStringLiteral("<h2>Help is not available</h2><p>%1</p>").arg(reason.toHtmlEscaped());
}
} // namespace

HelpViewer::HelpViewer(QString helpFilePath) : QWidget(nullptr), m_path(std::move(helpFilePath))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(HelpCaption);
    // The clock has no task bar button and so does not count as a main window; closing the help window must
    // not end the program as the last main window would.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(780, 540);
    // Escape and Ctrl+W close the help, as in most viewers.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void HelpViewer::hideEvent(QHideEvent* event)
{
    if (!isMinimized())
        m_lastPlace = pos();
    QWidget::hideEvent(event);
}

void HelpViewer::placeBeforeShowing()
{
    if (isVisible())
        return;
    if (m_lastPlace) {
        move(*m_lastPlace);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (m_owner && m_owner->screen())
        screen = m_owner->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
}

void HelpViewer::buildContents()
{
    // The list and the text browser are built when help is first shown: most runs never show it, and they
    // would cost the clock's start-up time and memory for nothing.
    if (m_text)
        return;
    auto* splitter = new QSplitter(this);
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("lstTopics"));
    // A long title wraps within the list instead of widening it behind a horizontal scroll bar.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setResizeMode(QListView::Adjust);
    m_text = new QTextBrowser(splitter);
    m_text->setObjectName(QStringLiteral("txtTopic"));
    m_text->setOpenLinks(false);
    splitter->addWidget(m_list);
    splitter->addWidget(m_text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 540});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    connect(m_text, &QTextBrowser::anchorClicked, this, &HelpViewer::openLink);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling || !item)
            return;
        showPage(item->data(Qt::UserRole).toInt(), QString());
    });
}

HelpViewer::~HelpViewer()
{
    if (m_popup)
        delete m_popup.data();
}

void HelpViewer::setHelpFilePath(const QString& path)
{
    m_path = path;
}

void HelpViewer::InitHelp(QWidget* owner)
{
    m_owner = owner;
}

void HelpViewer::QuitHelp()
{
    if (m_popup)
        m_popup->close();
    close();
}

void HelpViewer::showContents()
{
    showPage(0, QString());
}

void HelpViewer::showTopic(int topic)
{
    showPage(topic, QString());
}

std::optional<HelpFile> HelpViewer::readFile(QString* error) const
{
    // Read afresh each time, so that a help file replaced while the program runs shows at once.
    return HelpFile::load(m_path, error);
}

void HelpViewer::showPage(std::optional<int> topic, const QString& note)
{
    buildContents();
    QString error;
    const auto file = readFile(&error);
    m_filling = true;
    m_list->clear();
    if (!file) {
        m_current.reset();
        m_text->setHtml(problemHtml(error));
        setWindowTitle(HelpCaption);
    } else {
        auto* contents = new QListWidgetItem(file->contentsTopic().title, m_list);
        contents->setData(Qt::UserRole, 0);
        for (const int number : file->topicNumbers()) {
            auto* item = new QListWidgetItem(file->topic(number)->title, m_list);
            item->setData(Qt::UserRole, number);
            item->setToolTip(file->topic(number)->title);
        }
        int number = topic.value_or(0);
        QString shownNote = note;
        if (number != 0 && !file->topic(number)) {
            shownNote =
                QStringLiteral("There is no help topic %1 in the help file; here are the contents.").arg(number);
            number = 0;
        }
        const HelpFile::Topic shown = number == 0 ? file->contentsTopic() : *file->topic(number);
        QString html;
        if (!shownNote.isEmpty())
            html += QStringLiteral("<p><i>%1</i></p>").arg(shownNote.toHtmlEscaped());
        html += QStringLiteral("<h2>%1</h2>").arg(shown.title.toHtmlEscaped());
        html += topicHtml(*file, shown.text);
        m_text->setHtml(html);
        m_current = number;
        selectInList(number);
        setWindowTitle(captionOf(shown.title));
    }
    m_filling = false;
    if (isMinimized())
        showNormal();
    placeBeforeShowing();
    show();
    raise();
    activateWindow();
}

void HelpViewer::selectInList(int topic)
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toInt() == topic) {
            m_list->setCurrentRow(row);
            return;
        }
    }
}

void HelpViewer::openLink(const QUrl& url)
{
    if (url.scheme() != linkScheme)
        return;
    bool ok = false;
    const int number = url.path().toInt(&ok);
    if (ok)
        showPage(number, QString());
}

QString HelpViewer::shownText() const
{
    return m_text ? m_text->toPlainText() : QString();
}

void HelpViewer::showPopup(int topic, const QPoint& globalPos)
{
    if (m_popup)
        m_popup->close();
    QString error;
    const auto file = readFile(&error);
    QString html;
    if (!file) {
        html = error.toHtmlEscaped();
    } else if (const auto shown = file->topic(topic)) {
        html = QStringLiteral("<b>%1</b>").arg(shown->title.toHtmlEscaped()) + topicHtml(*file, shown->text);
    } else {
        html = QStringLiteral("There is no help topic %1 in the help file.").arg(topic);
    }

    auto* popup = new QFrame(nullptr, Qt::Popup);
    popup->setObjectName(QStringLiteral("HelpPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setBackgroundRole(QPalette::ToolTipBase);
    popup->setAutoFillBackground(true);
    auto* label = new QLabel(popup);
    label->setObjectName(QStringLiteral("lblPopupText"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::ToolTipText);
    label->setText(html);
    label->setFixedWidth(380);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(label);
    popup->adjustSize();

    // Below and right of the point, kept on the screen that holds it.
    QRect area = QRect(globalPos + QPoint(8, 8), popup->size());
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos) ? QGuiApplication::screenAt(globalPos)
                                                                     : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        if (area.right() > available.right())
            area.moveRight(available.right());
        if (area.bottom() > available.bottom())
            area.moveBottom(globalPos.y() - 8);
        if (area.left() < available.left())
            area.moveLeft(available.left());
        if (area.top() < available.top())
            area.moveTop(available.top());
    }
    popup->move(area.topLeft());
    m_popup = popup;
    popup->show();
}

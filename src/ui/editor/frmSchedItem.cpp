#include "ui/editor/frmSchedItem.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "data/RecordStore.h"
#include "data/ScheduleSnapshot.h"
#include "data/Settings.h"
#include "engine/FiringActions.h"
#include "engine/OccurrenceSearch.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/HelpSystem.h"
#include "platform/gui/OuterFrame.h"
#include "platform/gui/Twips.h"
#include "time/Clock.h"
#include "time/DateStamp.h"
#include "time/LocalMinutes.h"
#include "time/RecurrenceRule.h"
#include "ui/editor/EditorControls.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/RepeatChoice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWhatsThis>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
const QString MessagePrompt = QStringLiteral("Type your message here");
const QString ProgramPrompt = QStringLiteral("Type in name of Program with full path");
const QString IncorrectDateTime = QStringLiteral("Incorrect Date/Time function");
const QString IncorrectTime = QStringLiteral("Incorrect Time ");
const QString FirstMessageWords = QStringLiteral("1st Reminder:");
const QString LastMessageWords = QStringLiteral("Last Reminder:");
const QString FirstProgramWords = QStringLiteral("1st Run:");
const QString LastProgramWords = QStringLiteral("Last Run:");
// CycleNo is a numeric column: like a field bound to a number, txtCycle does not save a text that is none.
const QString CycleNotNumber = QStringLiteral("The repeat cycle must be a number, for example 2.");
constexpr int EnterSelection = 400;
// The top of the band of the repeat's own controls, under the Next line, and its height.
constexpr double RuleBandTop = 4590;
constexpr double RuleBandHeight = 480;
constexpr int RefusedSelection = 30;

QFont sansSerif(double points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void greyBackground(QWidget* w)
{
    QPalette palette = w->palette();
    const QColor grey(192, 192, 192);
    palette.setColor(QPalette::Base, grey);
    palette.setColor(QPalette::Button, grey);
    w->setPalette(palette);
}

void selectFromStart(QLineEdit* edit, int length)
{
    edit->setSelection(0, qMin<int>(length, edit->text().size()));
}

// The layout was measured for a narrow dialog face. Where the desktop's face is wider, a control whose text
// would be cut off takes the window's font at the largest size, in quarter points down to 6, at which it fits.
void shrinkFontUntil(QWidget* w, const std::function<bool(const QFont&)>& fits)
{
    constexpr double SmallestPoints = 6.0;
    QFont font = w->font();
    if (font.pointSizeF() <= 0 || fits(font))
        return;
    while (font.pointSizeF() - 0.25 >= SmallestPoints && !fits(font))
        font.setPointSizeF(font.pointSizeF() - 0.25);
    w->setFont(font);
}

// A date box shows the whole normal form (05-Jan-1997 09:30 AM): a date read only in part is easily read wrong.
// The widest form is that of the widest month name with the widest digit throughout, in the afternoon.
void fitNormalForm(FieldEdit* edit)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int room = edit->textAreaWidth();
    shrinkFontUntil(edit, [room](const QFont& f) {
        const QFontMetrics metrics(f);
        QChar digit = QLatin1Char('0');
        for (char d = '0'; d <= '9'; ++d)
            if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(digit))
                digit = QLatin1Char(d);
        const QString dd(2, digit);
        for (const char* month : months)
            for (const char* half : {"AM", "PM"}) {
                const QString normal = dd + QLatin1Char('-') + QLatin1String(month) + QLatin1Char('-') + dd + dd +
                                       QLatin1Char(' ') + dd + QLatin1Char(':') + dd + QLatin1Char(' ') +
                                       QLatin1String(half);
                if (metrics.horizontalAdvance(normal) > room)
                    return false;
            }
        return true;
    });
}

// A caption is read whole: on one line, or wrapped at word boundaries where the label wraps, inside the label.
void fitCaption(QLabel* label, const QString& text)
{
    const QRect room = label->contentsRect();
    const int flags = Qt::AlignLeft | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    shrinkFontUntil(label, [&](const QFont& f) {
        const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    });
}

void fitCaption(QCheckBox* check)
{
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const int room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    shrinkFontUntil(check, [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(check->text()) <= room; });
}

// The file types of the Browse dialog. A Linux program usually has no extension at all, which no pattern
// can pick out: there the first entry lists the files the user may run, whatever their names.
QStringList browseFilters()
{
    return {FileDialog::programsFilter(), QStringLiteral("All files (*)")};
}
} // namespace

frmSchedItem::frmSchedItem(const QString& databasePath, const EditorServices& services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_services(services)
{
    setObjectName(QStringLiteral("frmSchedItem"));
    setWindowTitle(QStringLiteral("Schedule Item"));
    setProperty("helpTopic", HelpTopic);
    // The layout is measured for a small dialog font of 8.25 points; the platform's family at that size keeps
    // the captions inside their places.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.25);
    setFont(dialogFont);
    buildControls();
    creationSteps(databasePath);
}

frmSchedItem::~frmSchedItem()
{
    // The controls go after this object's own part; none of their notifications may reach it then.
    m_closing = true;
    const auto children = findChildren<QObject*>();
    for (QObject* child : children)
        disconnect(child, nullptr, this, nullptr);
    // Nor the application's focus changes, which the controls' own destruction sets off.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
}

void frmSchedItem::placeTwips(QWidget* w, double left, double top, double width, double height)
{
    w->setProperty("twips", QRectF(left, top, width, height));
    w->setGeometry(Twips::rect(left, top, width, height));
}

void frmSchedItem::setTwipsWidth(QWidget* w, double width)
{
    QRectF r = w->property("twips").toRectF();
    r.setWidth(width);
    placeTwips(w, r.left(), r.top(), r.width(), r.height());
}

// The steps run in this order: the focus order and the event filters need every control made, and the
// reactions are connected in the order in which they are to run.
void frmSchedItem::buildControls()
{
    createControls();
    fitCaptions();
    setHelpTopics();
    setFocusOrder();
    makeShortcuts();
    installHelpFilters();
    connectReactions();
    connectNavigator();
    bindColumns();
}

void frmSchedItem::createControls()
{
    // Each control is made with its name and its place and size in twips (left, top, width, height).
    auto made = [this](auto* w, const char* name, const QRectF& twips) {
        w->setObjectName(QLatin1String(name));
        placeTwips(w, twips.left(), twips.top(), twips.width(), twips.height());
        return w;
    };
    auto label = [&made](QWidget* parent, const char* name, const QString& text, const QRectF& twips) {
        auto* l = made(new QLabel(parent), name, twips);
        // The weekday captions carry what the user typed: never read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto field = [&made](QWidget* parent, const char* name, const QString& text, const QRectF& twips) {
        return made(new FieldEdit(text, parent), name, twips);
    };
    auto button = [&made](QWidget* parent, const char* name, const QString& text, const QRectF& twips) {
        auto* b = made(new QPushButton(text, parent), name, twips);
        b->setAutoDefault(false);
        return b;
    };
    auto check = [&made](QWidget* parent, const char* name, const QString& text, bool ticked, const QRectF& twips) {
        auto* c = made(new TwoStateCheckBox(text, parent), name, twips);
        c->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        return c;
    };
    auto combo = [&made](QWidget* parent, const char* name, const QStringList& items, const QRectF& twips) {
        auto* c = made(new QComboBox(parent), name, twips);
        c->setEditable(true);
        // Any typed text is accepted and kept as typed; it never becomes a list entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        greyBackground(c);
        return c;
    };

    m_data1 = new RecordNavigator(m_services.messages, this);
    placeTwips(m_data1, 96, 0, 2055, 300);
    m_data1->setCaption(QStringLiteral("Schedule Item"));
    m_data1->setProperty("helpTopic", 201);

    m_cmbRunWindow = combo(this, "cmbRunWindow",
                           {QStringLiteral("Normal window"), QStringLiteral("Minimized"), QStringLiteral("Maximized")},
                           {2625, 0, 1800, 315});
    m_cmbRunWindow->hide();

    m_chkMessage = check(this, "chkMessage", QStringLiteral("Message"), true, {420, 420, 1068, 300});
    m_chkProgram = check(this, "chkProgram", QStringLiteral("Run Program"), false, {2625, 420, 1260, 300});

    m_lblMsg = label(this, "lblMsg", QStringLiteral("Message/Program"), {285, 840, 4710, 210});
    m_txtMsg = field(this, "txtMsg", QStringLiteral("Type message or Program name here"), {315, 1050, 4560, 285});

    m_butClose = button(this, "butClose", QStringLiteral("Close"), {5145, 105, 972, 396});
    m_butBrowse = button(this, "butBrowse", QStringLiteral("Browse"), {5145, 945, 975, 435});
    // Between Close and Browse: the way from the one row shown here to the list of them all.
    m_butAllItems = button(this, "butAllItems", QStringLiteral("All &Items"), {5145, 525, 972, 396});

    m_frame1 = made(new QGroupBox(QString(), this), "Frame1", {315, 1470, 5820, 1905});
    m_frameOptions = made(new QGroupBox(QStringLiteral("Options"), this), "frameOptions", {315, 3465, 5790, 750});

    m_lbl1stRem = label(m_frame1, "lbl1stRem", FirstMessageWords, {96, 288, 1164, 396});
    m_lbl1stRem->setWordWrap(true);
    m_lblDateTime = label(m_frame1, "lblDateTime", QStringLiteral(" Date/Time"), {1248, 192, 1644, 204});
    m_txtDate1st = field(m_frame1, "txtDate1st", QString(), {1248, 384, 1836, 300});
    m_lblLastRem = label(m_frame1, "lblLastRem", LastMessageWords, {96, 768, 1164, 396});
    // Two lines high, like lbl1stRem: the weekday goes onto the second line instead of being cut off.
    m_lblLastRem->setWordWrap(true);
    m_txtDateLast = field(m_frame1, "txtDateLast", QString(), {1260, 870, 1836, 288});
    m_lblEvery = label(m_frame1, "lblEvery", QStringLiteral("then repeat every..."), {3360, 285, 870, 390});
    m_lblEvery->setWordWrap(true);
    m_lblFreq = label(m_frame1, "lblFreq", QStringLiteral("hh:mm"), {4305, 195, 870, 210});
    m_txtFreq = field(m_frame1, "txtFreq", QStringLiteral("01:00"), {4305, 390, 780, 300});
    m_txtFreq->setFont(sansSerif(8.25, true));
    m_lblUntil = label(m_frame1, "lblUntil", QStringLiteral("until ..."), {5145, 390, 495, 300});
    m_lblRepeat = label(m_frame1, "lblRepeat", QStringLiteral("Repeat cycle every"), {3465, 1155, 1455, 300});
    m_txtCycle = field(m_frame1, "txtCycle", QStringLiteral("1"), {3360, 1365, 495, 345});
    m_txtCycle->setFont(sansSerif(8.25, true));
    m_cmbCycle =
        combo(m_frame1, "cmbCycle",
              {QStringLiteral("days"), QStringLiteral("months"), QStringLiteral("years"), QStringLiteral("weeks")},
              {3990, 1365, 1335, 360});
    m_cmbCycle->setFont(sansSerif(9.75, false));
    m_butAdd = button(m_frame1, "butAdd", QStringLiteral("Add"), {420, 1365, 972, 396});
    m_butDelete = button(m_frame1, "butDelete", QStringLiteral("Delete"), {1785, 1365, 972, 396});

    m_lblDisplayTime =
        label(m_frameOptions, "lblDisplayTime", QStringLiteral("Message Display Time"), {210, 315, 1695, 300});
    m_lblDisplayTime->setWordWrap(true);
    m_txtDisplayTime = field(m_frameOptions, "txtDisplayTime", QStringLiteral("50"), {1890, 315, 396, 288});
    m_lblDisplaySecs = label(m_frameOptions, "lblDisplaySecs", QStringLiteral("secs"), {2310, 315, 390, 330});
    m_chkAlwaysOnTop =
        check(m_frameOptions, "chkAlwaysOnTop", QStringLiteral("Always on Top"), true, {3570, 315, 2115, 330});
    // Read-only, in the free band under the options, so that no control of the layout moves.
    m_lblNextFiring = label(this, "lblNextFiring", QString(), {315, 4260, 4260, 285});
    // Beside it, shown while a deleted row can be put back.
    m_butUndoDelete = button(this, "butUndoDelete", QStringLiteral("Undo Delete"), {4665, 4230, 1440, 270});
    m_butUndoDelete->hide();

    // The repeat beside the plain cycles, in a band of its own under the Next line, so that the controls above
    // keep their places: seven weekday boxes for weeks, the place in the month for months and years, or a rule
    // that these cannot show, as text. The rule itself stands in a hidden field bound to column Rule.
    m_txtRule = made(new QLineEdit(this), "txtRule", {315, RuleBandTop, 5790, 285});
    m_txtRule->hide();
    static const char* const weekdayNames[7] = {"chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat", "chkSun"};
    for (int d = 0; d < 7; ++d)
        m_chkWeekday[static_cast<size_t>(d)] = check(this, weekdayNames[d], RepeatChoice::weekdayShortName(d), false,
                                                     {315.0 + d * 810, RuleBandTop, 780, 300});
    m_cmbCycleOn = made(new QComboBox(this), "cmbCycleOn", {315, RuleBandTop, 3900, 330});
    m_lblRule = label(this, "lblRule", QString(), {315, RuleBandTop, 5790, 420});
    m_lblRule->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(m_cmbCycleOn), static_cast<QWidget*>(m_lblRule)})
        w->hide();
    for (TwoStateCheckBox* c : m_chkWeekday)
        c->hide();
}

void frmSchedItem::fitCaptions()
{
    // Every date and every caption read whole; the weekday captions with the longest weekday, lblMsg with its
    // longer prompt.
    fitNormalForm(m_txtDate1st);
    fitNormalForm(m_txtDateLast);
    fitCaption(m_lbl1stRem, FirstMessageWords + QStringLiteral(" Wednesday"));
    fitCaption(m_lblLastRem, LastMessageWords + QStringLiteral(" Wednesday"));
    fitCaption(m_lblMsg, ProgramPrompt);
    for (QLabel* l :
         {m_lblDateTime, m_lblEvery, m_lblFreq, m_lblUntil, m_lblRepeat, m_lblDisplayTime, m_lblDisplaySecs})
        fitCaption(l, l->text());
    shrinkFontUntil(m_butUndoDelete, [this](const QFont& f) {
        QStyleOptionButton option;
        option.initFrom(m_butUndoDelete);
        const QSize needed = m_butUndoDelete->style()->sizeFromContents(
            QStyle::CT_PushButton, &option, QFontMetrics(f).size(Qt::TextShowMnemonic, m_butUndoDelete->text()),
            m_butUndoDelete);
        return needed.width() <= m_butUndoDelete->width();
    });
    for (QCheckBox* c : {static_cast<QCheckBox*>(m_chkMessage), static_cast<QCheckBox*>(m_chkProgram),
                         static_cast<QCheckBox*>(m_chkAlwaysOnTop)})
        fitCaption(c);
}

void frmSchedItem::setHelpTopics()
{
    // Help topics; the controls without one of their own take the window's.
    m_chkMessage->setProperty("helpTopic", 202);
    m_chkProgram->setProperty("helpTopic", 203);
    m_cmbRunWindow->setProperty("helpTopic", 204);
    m_txtMsg->setProperty("helpTopic", 205);
    m_txtDate1st->setProperty("helpTopic", 206);
    m_txtFreq->setProperty("helpTopic", 207);
    m_txtDateLast->setProperty("helpTopic", 208);
    m_txtCycle->setProperty("helpTopic", 209);
    m_cmbCycle->setProperty("helpTopic", 209);
    m_txtDisplayTime->setProperty("helpTopic", 210);
    m_lblDisplayTime->setProperty("helpTopic", 210);
    m_lblDisplaySecs->setProperty("helpTopic", 210);
    m_chkAlwaysOnTop->setProperty("helpTopic", 211);
    for (TwoStateCheckBox* c : m_chkWeekday)
        c->setProperty("helpTopic", RepeatRuleTopic);
    m_cmbCycleOn->setProperty("helpTopic", RepeatRuleTopic);
    m_lblRule->setProperty("helpTopic", RepeatRuleTopic);
}

void frmSchedItem::setFocusOrder()
{
    // Focus order; Qt skips the hidden ones. The last reminder follows the first, which it copies on entering.
    // The repeat's own controls come right after the cycle they belong to.
    QList<QWidget*> order{m_butClose,   m_chkMessage,  m_chkProgram, m_cmbRunWindow, m_txtMsg,
                          m_txtDate1st, m_txtDateLast, m_txtFreq,    m_txtCycle,     m_cmbCycle};
    for (TwoStateCheckBox* c : m_chkWeekday)
        order << c;
    order << m_cmbCycleOn << m_txtDisplayTime << m_chkAlwaysOnTop << m_butBrowse << m_butAdd << m_butDelete
          << m_butUndoDelete << m_butAllItems;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    m_data1->setFocusPolicy(Qt::NoFocus);
}

void frmSchedItem::makeShortcuts()
{
    // Context help: F1 on the focused control, and the title bar's help button followed by a click.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        QWidget* w = focusWidget() ? focusWidget() : this;
        showHelpFor(w, w->mapToGlobal(QPoint(0, w->height())));
    });
    // Window managers that show no help button in the title bar: Shift+F1 starts the same pointer.
    auto* pointer = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    pointer->setContext(Qt::WindowShortcut);
    connect(pointer, &QShortcut::activated, this, [] { QWhatsThis::enterWhatsThisMode(); });
    // Undo Delete from anywhere in the window; a text box's own undo of its typing comes first (eventFilter).
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] { butUndoDelete_Click(); });
}

void frmSchedItem::installHelpFilters()
{
    installEventFilter(this);
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* w : widgets)
        w->installEventFilter(this);
}

void frmSchedItem::connectReactions()
{
    // The reactions. Qt reports a check box only when its value really changes, as the modes rely on.
    connect(m_chkMessage, &QCheckBox::stateChanged, this, [this] { chkMessage_Click(); });
    connect(m_chkProgram, &QCheckBox::stateChanged, this, [this] { chkProgram_Click(); });
    connect(m_chkAlwaysOnTop, &QCheckBox::stateChanged, this, [this] { chkAlwaysOnTop_Click(); });
    connect(m_txtDate1st, &QLineEdit::textChanged, this, [this] { txtDate1st_Change(); });
    connect(m_txtDateLast, &QLineEdit::textChanged, this, [this] { txtDateLast_Change(); });
    for (FieldEdit* f : {m_txtMsg, m_txtFreq, m_txtCycle, m_txtDateLast})
        connect(f, &FieldEdit::focusEntered, this, [this, f](Qt::FocusReason reason) {
            if (f == m_reselectField) {
                selectFromStart(f, RefusedSelection);
                return;
            }
            // Coming back from another window is no entering of the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                fieldEntered(f);
        });
    connect(m_txtDate1st, &FieldEdit::focusEntered, this, [this](Qt::FocusReason) {
        if (m_txtDate1st == m_reselectField)
            selectFromStart(m_txtDate1st, RefusedSelection);
    });
    // The window manager may pass the activation back and forth (the box's owner, the help window, the
    // editor) before it settles, and the field's selection does not always survive that: a refused field
    // takes its selection again each time the focus comes back, until the user types in it or leaves it.
    for (FieldEdit* f : {m_txtDate1st, m_txtDateLast, m_txtFreq, m_txtCycle}) {
        connect(f, &QLineEdit::textEdited, this, [this, f] {
            if (f == m_reselectField)
                m_reselectField = nullptr;
        });
        connect(f, &FieldEdit::focusLeft, this, [this, f](Qt::FocusReason reason) {
            if (f == m_reselectField && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_reselectField = nullptr;
        });
    }
    for (FieldEdit* f : {m_txtDate1st, m_txtDateLast, m_txtFreq})
        connect(f, &FieldEdit::focusLeft, this, [this, f](Qt::FocusReason reason) { fieldLeft(f, reason); });

    // The next firing follows the row: a field the navigator fills (it has no focus then) or the combo's choice
    // shows it at once; what the user types counts when the field is left.
    for (FieldEdit* f : {m_txtDate1st, m_txtFreq, m_txtDateLast, m_txtCycle}) {
        connect(f, &QLineEdit::textChanged, this, [this, f] {
            if (!f->hasFocus())
                showNextFiring();
        });
        connect(f, &FieldEdit::focusLeft, this, [this] { showNextFiring(); });
    }
    connect(m_cmbCycle, &QComboBox::currentTextChanged, this, [this] {
        if (m_data1->isShowingRow()) {
            updateRuleControls();
        } else {
            // A period the user picks is a new repeat: it replaces a rule of another program, too.
            m_foreignRule = false;
            ruleControlsChanged();
        }
        showNextFiring();
    });
    // The repeat's controls: what the user picks becomes the rule; a row the navigator shows sets them.
    connect(m_txtRule, &QLineEdit::textChanged, this, [this] { showNextFiring(); });
    connect(m_data1, &RecordNavigator::rowShown, this, [this] {
        showRule();
        showNextFiring();
    });
    connect(m_txtCycle, &QLineEdit::textChanged, this, [this] {
        if (!m_data1->isShowingRow())
            ruleControlsChanged();
    });
    connect(m_txtDate1st, &QLineEdit::textChanged, this, [this] {
        if (m_foreignRule || !ParseStamp(m_txtDate1st->text(), m_services.clock))
            return;
        // The n-th and the last weekday are those of the 1st reminder.
        fillPlaces(std::nullopt, std::nullopt, std::nullopt);
        if (!m_data1->isShowingRow())
            ruleControlsChanged();
    });
    for (TwoStateCheckBox* c : m_chkWeekday)
        connect(c, &QCheckBox::stateChanged, this, [this] {
            if (!m_data1->isShowingRow())
                ruleControlsChanged();
        });
    connect(m_cmbCycleOn, &QComboBox::activated, this, [this] { ruleControlsChanged(); });
    connect(m_butAdd, &QPushButton::clicked, this, [this] { butAdd_Click(); });
    connect(m_butDelete, &QPushButton::clicked, this, [this] { butDelete_Click(); });
    connect(m_butBrowse, &QPushButton::clicked, this, [this] { butBrowse_Click(); });
    connect(m_butClose, &QPushButton::clicked, this, [this] { butClose_Click(); });
    connect(m_butUndoDelete, &QPushButton::clicked, this, [this] { butUndoDelete_Click(); });
    // The display time is an option of the program, kept for the next start as the user types it.
    connect(m_txtDisplayTime, &QLineEdit::textEdited, this,
            [this](const QString& text) { WriteDisplaySeconds(m_services.settings, text); });
    // A field skipped for a Cancel or Close is checked once the focus goes somewhere else in the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_closing && m_skippedField && now && now->window() == this && !leavesForDropping(now))
            checkSkippedField();
    });
    connect(m_butAllItems, &QPushButton::clicked, this, [this] { emit allItemsRequested(); });
}

void frmSchedItem::connectNavigator()
{
    // The navigator's two notifications.
    connect(m_data1, &RecordNavigator::Validate, this, [this](int, int&) {
        m_butDelete->setText(QStringLiteral("Delete"));
        m_newFlag = false;
        // Add mode ends here in every way, also when the program moves the navigator: a button that read
        // "Save" would otherwise start another new row.
        m_butAdd->setText(QStringLiteral("Add"));
    });
    connect(m_data1, &RecordNavigator::MouseDown, this,
            [this](int, int, double, double) { m_butAdd->setText(QStringLiteral("Add")); });
    // The Validate reaction has ended add mode, but the store refused the new row: it is still pending, with
    // what the user typed, and the buttons must say so.
    connect(m_data1, &RecordNavigator::saveRefused, this, [this] {
        if (!m_data1->isAdding())
            return;
        m_newFlag = true;
        m_butDelete->setText(QStringLiteral("Cancel"));
        m_butAdd->setText(QStringLiteral("Save"));
    });
    m_data1->setSaveCheck([this] { return settleFocusedField(); });
    m_data1->setClickGuard([this] { return !commandsHeld(); });
    m_data1->setRowCompleter([this](Recordset& row) { writeFallbackCycle(row); });
}

void frmSchedItem::bindColumns()
{
    m_data1->bind(m_chkMessage, Col::MsgFlag);
    m_data1->bind(m_cmbRunWindow, Col::RunWindow);
    m_data1->bind(m_txtMsg, Col::MessageTxt);
    m_data1->bind(m_txtDate1st, Col::StartTime);
    m_data1->bind(m_txtFreq, Col::RepeatTime);
    m_data1->bind(m_txtDateLast, Col::EndTime);
    m_data1->bind(m_txtCycle, Col::CycleNo);
    m_data1->bind(m_cmbCycle, Col::CyclePeriod);
    m_data1->bind(m_txtRule, Col::Rule);
}

void frmSchedItem::creationSteps(const QString& databasePath)
{
    // The height follows from the options frame, so the window ends just below it; the design height is not used.
    const QRectF options = m_frameOptions->property("twips").toRectF();
    m_height = options.top() + options.height() + 600 + RuleBandHeight;
    // Centred, halves kept until the one conversion to pixels.
    m_left = (m_services.screen.widthTwips() - m_width) / 2;
    m_top = (m_services.screen.heightTwips() - m_height) / 2;
    // Width and height are the outer size, border and title bar included, as for the About box.
    applyOuterSize();
    move(Twips::point(m_left, m_top));
    // The first entry of each list, so that a new row starts from a known window state and no cycle.
    m_cmbRunWindow->setCurrentIndex(0);
    m_cmbCycle->setCurrentIndex(0);
    // The display time the user chose last.
    m_txtDisplayTime->setText(ReadDisplaySeconds(m_services.settings));
    // The navigator's file, before the mode reaction below reads the fields it binds.
    m_data1->setDatabaseName(databasePath);
    // The controls of the mode that the check box shows, as if it had been clicked.
    chkMessage_Click();
    // The navigator opens its recordset once the creation steps are done and shows the first row.
    m_data1->Refresh();
    m_butClose->setFocus(Qt::OtherFocusReason);
}

void frmSchedItem::applyOuterSize()
{
    m_appliedFrame = OuterFrame::marginsFor(this);
    const QSize outer = Twips::size(m_width, m_height);
    setFixedSize(std::max(1, outer.width() - m_appliedFrame.left() - m_appliedFrame.right()),
                 std::max(1, outer.height() - m_appliedFrame.top() - m_appliedFrame.bottom()));
}

bool frmSchedItem::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    // The window manager frames the window once it is mapped; a border or title bar other than the one
    // allowed for gives the client area its size again, so that the outer size stays the designed one.
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
        const QMargins real = OuterFrame::framed(this);
        if (!real.isNull() && real != m_appliedFrame)
            applyOuterSize();
    }
    return result;
}

void frmSchedItem::showNextFiring()
{
    if (!m_lblNextFiring)
        return;
    const auto cell = [](const QString& text) { return text.trimmed().isEmpty() ? Cell::null() : Cell::text(text); };
    ScheduleGrid row;
    row.resize(1);
    row.at(Col::StartTime, 0) = cell(m_txtDate1st->text());
    row.at(Col::RepeatTime, 0) = cell(m_txtFreq->text());
    row.at(Col::EndTime, 0) = cell(m_txtDateLast->text());
    row.at(Col::CycleNo, 0) = cell(m_txtCycle->text());
    row.at(Col::CyclePeriod, 0) = cell(m_cmbCycle->currentText());
    row.addColumn(Col::Rule);
    row.at(Col::Rule, 0) = cell(m_txtRule->text());
    const std::optional<qint64> next = nextFiring(decodeRow(row, 0), firstMinuteNotBegun(NowStamp(m_services.clock)));
    if (!next) {
        m_lblNextFiring->setText(QStringLiteral("Does not fire again"));
        return;
    }
    // A firing due in the hour the clocks skip comes when the program catches it up.
    const DateStamp moment = minuteStamp(LocalMinutes().existingFrom(*next));
    m_lblNextFiring->setText(QStringLiteral("Next: %1 %2 %3")
                                 .arg(FormatStamp(moment, u"ddd, ").left(3), FormatStamp(moment, u"normal date"),
                                      FormatStamp(moment, u"short time")));
}

void frmSchedItem::showRule()
{
    const QString text = m_txtRule->text();
    m_foreignRule = false;
    m_lastPeriod = m_cmbCycle->currentText();
    if (text.trimmed().isEmpty()) {
        m_cmbCycleOn->setCurrentIndex(0);
        for (TwoStateCheckBox* c : m_chkWeekday)
            c->setCheckState(Qt::Unchecked);
        updateRuleControls();
        return;
    }
    const std::optional<RepeatChoice::Choice> choice = RepeatChoice::choiceOfRule(text);
    if (!choice) {
        m_foreignRule = true;
        constexpr qsizetype ShownLength = 160;
        const QString shown = text.size() > ShownLength ? text.left(ShownLength) + QStringLiteral("…") : text;
        m_lblRule->setText(
            QStringLiteral("Repeats by the rule %1, kept as it stands; a cycle period chosen above replaces it.")
                .arg(shown));
        updateRuleControls();
        return;
    }
    static const QString units[] = {QStringLiteral("weeks"), QStringLiteral("months"), QStringLiteral("years")};
    m_cmbCycle->setEditText(units[static_cast<int>(choice->unit)]);
    m_txtCycle->setText(QString::number(choice->interval));
    for (int d = 0; d < 7; ++d)
        m_chkWeekday[static_cast<size_t>(d)]->setCheckState(((choice->weekdays >> d) & 1U) ? Qt::Checked
                                                                                           : Qt::Unchecked);
    const bool byWeekday =
        choice->place == RepeatChoice::Place::NthWeekday || choice->place == RepeatChoice::Place::LastWeekday;
    fillPlaces(choice->place == RepeatChoice::Place::NthWeekday ? std::optional<int>(choice->ordinal) : std::nullopt,
               byWeekday ? std::optional<int>(choice->weekday) : std::nullopt,
               choice->unit == RepeatChoice::Choice::Unit::Years ? std::optional<int>(choice->month) : std::nullopt);
    m_cmbCycleOn->setCurrentIndex(static_cast<int>(choice->place));
    m_lastPeriod = m_cmbCycle->currentText();
    updateRuleControls();
}

void frmSchedItem::fillPlaces(const std::optional<int>& ordinal, const std::optional<int>& weekday,
                              const std::optional<int>& month)
{
    RepeatChoice::Places places;
    if (const auto start = ParseStamp(m_txtDate1st->text(), m_services.clock))
        places = RepeatChoice::placesOfDay(static_cast<std::int64_t>(std::floor(DateOf(*start))));
    places.ordinal = ordinal.value_or(places.ordinal);
    places.weekday = weekday.value_or(places.weekday);
    places.month = month.value_or(places.month);
    m_placeOrdinal = places.ordinal;
    m_placeWeekday = places.weekday;
    m_placeMonth = places.month;
    m_placeDay = places.day;
    updateRuleControls();
}

void frmSchedItem::updateRuleControls()
{
    const QString period = m_cmbCycle->currentText();
    const bool weeks = !m_foreignRule && period == QLatin1String("weeks");
    const bool years = period == QLatin1String("years");
    const bool place = !m_foreignRule && (years || period == QLatin1String("months"));
    for (TwoStateCheckBox* c : m_chkWeekday)
        c->setVisible(weeks);
    if (place) {
        RepeatChoice::Places places;
        places.day = m_placeDay;
        places.ordinal = m_placeOrdinal;
        places.weekday = m_placeWeekday;
        places.month = m_placeMonth;
        const QStringList captions = RepeatChoice::placeCaptions(places, years ? RepeatChoice::Choice::Unit::Years
                                                                               : RepeatChoice::Choice::Unit::Months);
        const int index = std::max(0, m_cmbCycleOn->currentIndex());
        for (int i = 0; i < captions.size(); ++i) {
            if (i < m_cmbCycleOn->count())
                m_cmbCycleOn->setItemText(i, captions[i]);
            else
                m_cmbCycleOn->addItem(captions[i]);
        }
        m_cmbCycleOn->setCurrentIndex(index);
    }
    m_cmbCycleOn->setVisible(place);
    m_lblRule->setVisible(m_foreignRule);
}

void frmSchedItem::ruleControlsChanged()
{
    // A rule of another program stays as it is, whatever else the user changes.
    if (m_foreignRule || m_settingRule)
        return;
    m_settingRule = true;
    const QString period = m_cmbCycle->currentText();
    RepeatChoice::Choice choice;
    // The cycle's number is the rule's interval: a whole number from 1; blank is 1, anything else no rule.
    const QString number = m_txtCycle->text().trimmed();
    bool whole = number.isEmpty();
    choice.interval = 1;
    if (!whole) {
        bool ok = false;
        const int n = number.toInt(&ok);
        whole = ok && n >= 1;
        choice.interval = whole ? n : 1;
    }
    QString rule;
    if (whole && period == QLatin1String("weeks")) {
        choice.unit = RepeatChoice::Choice::Unit::Weeks;
        // Weeks just chosen start from the 1st reminder's weekday; a box the user clears stays clear.
        bool any = false;
        for (TwoStateCheckBox* c : m_chkWeekday)
            any = any || c->checkState() == Qt::Checked;
        if (!any && m_lastPeriod != period)
            m_chkWeekday[static_cast<size_t>(m_placeWeekday)]->setCheckState(Qt::Checked);
        for (int d = 0; d < 7; ++d)
            if (m_chkWeekday[static_cast<size_t>(d)]->checkState() == Qt::Checked)
                choice.weekdays |= static_cast<std::uint8_t>(1U << d);
        // Without a day ticked there is no weekly rule.
        if (choice.weekdays != 0)
            rule = RepeatChoice::ruleTextOf(choice);
    } else if (whole && (period == QLatin1String("months") || period == QLatin1String("years"))) {
        choice.unit =
            period == QLatin1String("years") ? RepeatChoice::Choice::Unit::Years : RepeatChoice::Choice::Unit::Months;
        choice.place = static_cast<RepeatChoice::Place>(std::clamp(m_cmbCycleOn->currentIndex(), 0, 3));
        choice.ordinal = m_placeOrdinal;
        choice.weekday = m_placeWeekday;
        choice.month = m_placeMonth;
        rule = RepeatChoice::ruleTextOf(choice);
    }
    if (m_txtRule->text() != rule)
        m_txtRule->setText(rule);
    m_lastPeriod = period;
    updateRuleControls();
    m_settingRule = false;
}

void frmSchedItem::writeFallbackCycle(Recordset& row)
{
    // Only beside a rule that these controls made: another program's rule and cycle are left as they stand.
    const QString text = m_txtRule->text();
    if (text.trimmed().isEmpty() || !RepeatChoice::choiceOfRule(text))
        return;
    const auto start = ParseStamp(m_txtDate1st->text(), m_services.clock);
    Recurrence::Rule rule;
    if (!start || !Recurrence::parseRule(text, &rule, nullptr))
        return;
    const Recurrence::Cycle cycle =
        Recurrence::fallbackCycle(rule, static_cast<std::int64_t>(std::floor(DateOf(*start))));
    row.setValue(Col::CycleNo, Cell::number(cycle.count));
    row.setValue(Col::CyclePeriod, Cell::text(cycle.periodText()));
}

QCheckBox* frmSchedItem::chkAlwaysOnTop() const
{
    return m_chkAlwaysOnTop;
}

QLineEdit* frmSchedItem::txtDisplayTime() const
{
    return m_txtDisplayTime;
}

void frmSchedItem::chkMessage_Click()
{
    const bool P = m_chkMessage->checkState() != Qt::Checked;
    m_chkProgram->setCheckState(P ? Qt::Checked : Qt::Unchecked);
    m_cmbRunWindow->setVisible(P);
    m_lblMsg->setText(P ? ProgramPrompt : MessagePrompt);
    setTwipsWidth(m_txtMsg, P ? 4500 : 5820);
    m_butBrowse->setVisible(P);
}

void frmSchedItem::chkProgram_Click()
{
    const bool M = m_chkProgram->checkState() != Qt::Checked;
    m_chkMessage->setCheckState(M ? Qt::Checked : Qt::Unchecked);
    m_cmbRunWindow->setVisible(!M);
    m_lblMsg->setText(M ? MessagePrompt : ProgramPrompt);
    showDateCaptions();
}

QString frmSchedItem::weekdayCaption(const QString& prefix, const QString& text) const
{
    if (const auto stamp = ParseStamp(text, m_services.clock))
        return prefix + QLatin1Char(' ') + FormatStamp(*stamp, u"dddd");
    return prefix;
}

void frmSchedItem::showDateCaptions()
{
    const bool program = m_chkProgram->checkState() == Qt::Checked;
    m_lbl1stRem->setText(weekdayCaption(program ? FirstProgramWords : FirstMessageWords, m_txtDate1st->text()));
    m_lblLastRem->setText(weekdayCaption(program ? LastProgramWords : LastMessageWords, m_txtDateLast->text()));
}

void frmSchedItem::txtDate1st_Change()
{
    showDateCaptions();
}

void frmSchedItem::txtDateLast_Change()
{
    showDateCaptions();
}

void frmSchedItem::chkAlwaysOnTop_Click()
{
    writeAlwaysOnTop(m_services.settings, m_chkAlwaysOnTop->checkState() == Qt::Checked);
}

void frmSchedItem::fieldEntered(FieldEdit* field)
{
    // Only a start that its own check accepts is copied: a refused one would be refused twice.
    const bool copies = field == m_txtDateLast && m_txtDateLast->text().isEmpty() && !m_refusedField &&
                        IsStampText(m_txtDate1st->text(), m_services.clock);
    if (copies)
        m_txtDateLast->setText(m_txtDate1st->text());
    selectFromStart(field, EnterSelection);
    // What the user types next replaces the copy, whether the field was entered by Tab or by a click.
    if (copies)
        field->keepSelectionThroughEnteringClick();
}

void frmSchedItem::fieldLeft(FieldEdit* field, Qt::FocusReason reason)
{
    // Switching to another window, or a pop-up menu of the box, does not leave the field.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // While a refused field waits for its message, or gets the focus back after it, the other fields are
    // not checked: two refused fields would otherwise take the focus from each other for ever.
    if (m_closing || m_refusedField || m_data1->isShowingRow())
        return;
    // The focus went to Cancel or Close of a new row: the row is going, what it holds is not checked.
    if (leavesForDropping(QApplication::focusWidget())) {
        m_skippedField = field;
        return;
    }
    const bool accepted = field == m_txtFreq ? settleRepeatField() : settleDateField(field);
    if (accepted)
        return;
    m_refusedField = field;
    // The message waits until the focus change that brought us here is complete: a modal box in the middle
    // of it would re-enter the focus handling.
    QTimer::singleShot(0, this, [this] {
        if (FieldEdit* f = m_refusedField.data())
            refuseField(f);
    });
}

bool frmSchedItem::settleDateField(FieldEdit* field)
{
    const QString text = field->text();
    if (const auto stamp = ParseStamp(text, m_services.clock)) {
        DateStamp value = *stamp;
        // A time alone is a time of today.
        if (DateOf(value) == 0)
            value = Today(m_services.clock) + TimeOf(value);
        field->setText(normalStampText(value));
        field->setCursorPosition(0);
        return true;
    }
    return text.trimmed().isEmpty();
}

bool frmSchedItem::settleRepeatField()
{
    const QString text = m_txtFreq->text();
    if (const auto stamp = ParseStamp(text, m_services.clock)) {
        m_txtFreq->setText(FormatStamp(*stamp, u"short time"));
        return true;
    }
    // Blanks are text here: only an empty box means no repeat.
    return text.isEmpty();
}

QString frmSchedItem::failureMessage(FieldEdit* field) const
{
    if (field == m_txtCycle)
        return CycleNotNumber;
    return field == m_txtFreq ? IncorrectTime : IncorrectDateTime;
}

bool frmSchedItem::settleCycleField()
{
    // A cycle the row already held is the row's business; only what the user typed is checked.
    if (!m_data1->controlChanged(m_txtCycle))
        return true;
    const QString text = m_txtCycle->text();
    double number = 0;
    if (text.trimmed().isEmpty() || RecordStore::parseNumberText(text, &number))
        return true;
    // The user's own number form (1,5 in German) is a number too; it is stored in the form every reader takes.
    bool ok = false;
    number = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return false;
    m_txtCycle->setText(QString::number(number, 'g', 15));
    return true;
}

void frmSchedItem::refuseField(FieldEdit* field)
{
    m_refusedField = field;
    m_services.messages.show(failureMessage(field), ProgramInfo::title());
    // When the box closes the window manager may activate another window of the program (the help window
    // stands above the editor); the answer to the box is the editor's field, so the editor takes the
    // activation back.
    if (isVisible() && !isActiveWindow())
        activateWindow();
    // m_refusedField stays set until the focus is back: the field that loses it now is not checked.
    m_reselectField = field;
    field->setFocus(Qt::OtherFocusReason);
    selectFromStart(field, RefusedSelection);
    m_refusedField = nullptr;
}

bool frmSchedItem::leavesForDropping(const QWidget* target) const
{
    if (!m_newFlag || !m_data1->isAdding() || !target)
        return false;
    return target == m_butClose || (target == m_butDelete && m_butDelete->text() != QLatin1String("Delete"));
}

void frmSchedItem::checkSkippedField()
{
    FieldEdit* field = m_skippedField.data();
    m_skippedField = nullptr;
    // Back in the field itself: it is checked when it is left again.
    if (!field || field->hasFocus() || m_refusedField || m_closing)
        return;
    const bool accepted = field == m_txtFreq ? settleRepeatField() : settleDateField(field);
    if (accepted)
        return;
    m_refusedField = field;
    QTimer::singleShot(0, this, [this] {
        if (FieldEdit* f = m_refusedField.data())
            refuseField(f);
    });
}

bool frmSchedItem::newRowRefusesAField() const
{
    for (const FieldEdit* f : {m_txtDate1st, m_txtDateLast, m_txtFreq}) {
        const QString text = f->text();
        const bool passes =
            IsStampText(text, m_services.clock) || (f == m_txtFreq ? text.isEmpty() : text.trimmed().isEmpty());
        if (!passes)
            return true;
    }
    return false;
}

void frmSchedItem::focusMessage()
{
    if (!m_txtMsg->isEnabled() || !isVisible())
        return;
    m_txtMsg->setFocus(Qt::OtherFocusReason);
    // The cursor at the end: a key typed by mistake does not replace the message of the row.
    m_txtMsg->deselect();
    m_txtMsg->end(false);
}

QString frmSchedItem::browseFolder() const
{
    const QString program = programPathOf(m_txtMsg->text().trimmed());
    if (!program.isEmpty()) {
        const QFileInfo info(QDir::fromNativeSeparators(program));
        if (info.isAbsolute()) {
            const QDir folder = info.isDir() ? QDir(info.absoluteFilePath()) : info.absoluteDir();
            if (folder.exists())
                return folder.absolutePath();
        }
    }
    return QDir::homePath();
}

bool frmSchedItem::settleFocusedField()
{
    if (m_refusedField)
        return false;
    if (m_skippedField) {
        FieldEdit* skipped = m_skippedField.data();
        m_skippedField = nullptr;
        const bool accepted = skipped == m_txtFreq ? settleRepeatField() : settleDateField(skipped);
        if (!accepted) {
            refuseField(skipped);
            return false;
        }
    }
    auto* field = qobject_cast<FieldEdit*>(focusWidget());
    if (field == m_txtDate1st || field == m_txtDateLast || field == m_txtFreq) {
        const bool accepted = field == m_txtFreq ? settleRepeatField() : settleDateField(field);
        if (!accepted) {
            refuseField(field);
            return false;
        }
    }
    // Checked when the row is saved, not when the field is left: the field itself accepts any text.
    if (!settleCycleField()) {
        refuseField(m_txtCycle);
        return false;
    }
    return true;
}

bool frmSchedItem::commandsHeld() const
{
    return !m_refusedField.isNull();
}

void frmSchedItem::butAdd_Click()
{
    if (commandsHeld())
        return;
    if (m_newFlag) {
        if (!m_data1->Update())
            return; // refused and told; add mode is back (saveRefused)
        m_butAdd->setText(QStringLiteral("Add"));
        m_newFlag = false;
        focusMessage();
        return;
    }
    if (!m_data1->AddNew())
        return;
    m_newFlag = true;
    m_butDelete->setText(QStringLiteral("Cancel"));
    m_data1->setCaption(QStringLiteral("New"));
    m_butAdd->setText(QStringLiteral("Save"));
    focusMessage();
}

void frmSchedItem::startOnEmptyTable()
{
    if (!m_data1->recordset().isOpen() || m_data1->RecordCount() != 0)
        return;
    if (!m_newFlag)
        butAdd_Click();
    if (m_newFlag)
        m_txtMsg->setFocus(Qt::OtherFocusReason);
}

void frmSchedItem::butDelete_Click()
{
    if (commandsHeld())
        return;
    m_butAdd->setText(QStringLiteral("Add"));
    if (m_butDelete->text() != QLatin1String("Delete")) {
        // The new row goes with whatever its fields hold, checked or not.
        m_skippedField = nullptr;
        m_data1->CancelUpdate();
        m_butDelete->setText(QStringLiteral("Delete"));
        m_newFlag = false;
        focusMessage();
        return;
    }
    if (m_data1->RecordCount() == 1) {
        // The last row is kept and emptied: with no start it never fires.
        if (m_data1->recordset().currentRowId() >= 0)
            m_deleted.push_back({{},
                                 m_data1->recordset().currentRowId(),
                                 m_txtMsg->text(),
                                 m_txtDate1st->text(),
                                 m_txtDateLast->text()});
        m_txtMsg->setText(QString());
        m_txtDate1st->setText(QString());
        m_txtDateLast->setText(QString());
    } else {
        Recordset::StoredRow removed;
        if (!m_data1->Delete(&removed))
            return;
        if (removed.isValid())
            m_deleted.push_back({removed, -1, {}, {}, {}});
        m_data1->MoveFirst();
    }
    m_butUndoDelete->setVisible(canUndoDelete());
}

void frmSchedItem::butUndoDelete_Click()
{
    if (commandsHeld() || m_deleted.empty())
        return;
    const DeletedItem item = m_deleted.back();
    if (item.row.isValid()) {
        // A refused save of the row on screen, or a store that refuses the row: it stays to be undone later.
        if (!m_data1->Restore(item.row))
            return;
        m_deleted.pop_back();
        m_butDelete->setText(QStringLiteral("Delete"));
        m_butAdd->setText(QStringLiteral("Add"));
        m_newFlag = false;
    } else {
        m_deleted.pop_back();
        // The emptied row gets its texts back while it is the row on screen; they are saved as any edit is.
        if (m_data1->recordset().currentRowId() == item.emptiedRowId) {
            m_txtMsg->setText(item.message);
            m_txtDate1st->setText(item.start);
            m_txtDateLast->setText(item.end);
        }
    }
    const bool hadFocus = m_butUndoDelete->hasFocus();
    m_butUndoDelete->setVisible(canUndoDelete());
    if (hadFocus && !canUndoDelete())
        focusMessage();
}

void frmSchedItem::butBrowse_Click()
{
    if (commandsHeld())
        return;
    const auto chosen = m_services.files.getOpenFileName(this, QStringLiteral("Select Application to run"),
                                                         browseFolder(), browseFilters());
    if (!chosen || chosen->isEmpty())
        return;
    m_txtMsg->setText(QLatin1Char('"') + QDir::toNativeSeparators(*chosen) + QLatin1Char('"'));
}

void frmSchedItem::butClose_Click()
{
    if (commandsHeld())
        return;
    close();
}

void frmSchedItem::saveOnUnload()
{
    if (m_refusedField)
        return;
    // Any checked field that would refuse its text holds the row back, focused or not: the user may have left
    // it for another window, which checks nothing.
    for (FieldEdit* f : {m_txtDate1st, m_txtDateLast, m_txtFreq}) {
        const QString text = f->text();
        const bool passes =
            IsStampText(text, m_services.clock) || (f == m_txtFreq ? text.isEmpty() : text.trimmed().isEmpty());
        if (!passes)
            return;
    }
    if (!settleCycleField())
        return;
    // The field still being typed into gets its normal form, as leaving it would give.
    auto* field = qobject_cast<FieldEdit*>(focusWidget());
    if (field == m_txtFreq)
        settleRepeatField();
    else if (field == m_txtDate1st || field == m_txtDateLast)
        settleDateField(field);
    m_data1->saveQuietly();
}

void frmSchedItem::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (commandsHeld()) {
        event->ignore();
        return;
    }
    // A new row whose fields would be refused is dropped, as Cancel drops it; the window closing is what
    // the user asked for.
    if (m_newFlag && m_data1->isAdding() && (m_skippedField || newRowRefusesAField())) {
        m_skippedField = nullptr;
        m_data1->CancelUpdate();
        m_newFlag = false;
    }
    // What the user typed is saved, never dropped without a word: a refused save keeps the window open.
    if (!m_data1->Unload()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    emit discarded();
}

int frmSchedItem::helpTopicOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant topic = w->property("helpTopic");
        if (topic.isValid())
            return topic.toInt();
        if (w->isWindow())
            break;
    }
    return HelpTopic;
}

void frmSchedItem::showHelpFor(QWidget* widget, const QPoint& globalPos)
{
    m_services.help.showPopup(helpTopicOf(widget), globalPos);
}

bool frmSchedItem::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WhatsThis:
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            showHelpFor(w, static_cast<QHelpEvent*>(event)->globalPos());
            QWhatsThis::leaveWhatsThisMode();
            event->accept();
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // Ctrl+Z undoes the typing in a text box first; without typing to undo there it is Undo Delete.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && canUndoDelete()) {
            auto* edit = qobject_cast<QLineEdit*>(watched);
            if (!edit || !edit->isUndoAvailable()) {
                event->ignore();
                return true;
            }
        }
        break;
    case QEvent::QueryWhatsThis:
        // Every control has a topic (its own or its window's), so the help pointer may click anywhere.
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {
const QByteArray Mark = "X-Tickwell-Autostart";

// The keys of the file's [Desktop Entry] group, their values as written (string escapes not undone).
QHash<QString, QString> readEntryGroup(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // A desktop entry is a few hundred bytes; a huge file of that name is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return keys;
    bool inEntry = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

QString samePathForm(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString folderReason(const QString& folder)
{
    return QStringLiteral("Tickwell cannot start at login: the folder %1 cannot be written.")
        .arg(QDir::toNativeSeparators(folder));
}

QString foreignReason(const QString& path)
{
    return QStringLiteral("Tickwell did not write %1, so it leaves that file as it is. Remove or change it "
                          "yourself to choose whether Tickwell starts at login.")
        .arg(QDir::toNativeSeparators(path));
}
} // namespace

QString AutostartEntry::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The variable counts only as an absolute path; otherwise the default is used.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tickwell.desktop");
}

AutostartEntry::AutostartEntry(QString path, QString program) : m_path(std::move(path)), m_program(std::move(program))
{
}

bool AutostartEntry::writtenByTickwell() const
{
    return readEntryGroup(m_path).value(QString::fromLatin1(Mark)) == QLatin1String("true");
}

bool AutostartEntry::startsProgram() const
{
    const QHash<QString, QString> keys = readEntryGroup(m_path);
    if (keys.isEmpty() || keys.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return false;
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    const QStringList args = execArguments(keys.value(QStringLiteral("Exec")));
    return !args.isEmpty() && QDir::isAbsolutePath(args.first()) &&
           samePathForm(args.first()) == samePathForm(m_program);
}

bool AutostartEntry::enable(QString* error)
{
    if (startsProgram())
        return true;
    if (QFileInfo::exists(m_path) && !writtenByTickwell()) {
        if (error)
            *error = foreignReason(m_path);
        return false;
    }
    const QByteArray text = contents(m_program);
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("Tickwell cannot start at login from %1: a desktop's autostart entry cannot "
                                    "name that path.")
                         .arg(QDir::toNativeSeparators(m_program));
        return false;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = folderReason(folder);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = folderReason(folder);
        return false;
    }
    return true;
}

bool AutostartEntry::disable(QString* error)
{
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
        return true;
    if (!writtenByTickwell()) {
        if (error)
            *error = foreignReason(m_path);
        return false;
    }
    if (!QFile::remove(m_path)) {
        if (error)
            *error = QStringLiteral("Tickwell cannot stop starting at login: %1 cannot be removed.")
                         .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}

QString AutostartEntry::execArgument(const QString& program)
{
    // Inside double quotes ", `, $ and \ are escaped with a backslash; the value, a string, then has its
    // backslashes doubled. A % starts a field code everywhere and is written %%.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

QStringList AutostartEntry::execArguments(const QString& value)
{
    // The string value's escapes first.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += c, text += next;
    }
    // Then the arguments: spaces part them, double quotes group, and inside quotes a backslash takes the next
    // character as it is. %% is a plain %, inside quotes too, as the desktops' launchers read it.
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('%'))
                current += QLatin1Char('%'), ++i;
            else
                current += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
            continue;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
            current += QLatin1Char('%');
            ++i;
        } else {
            current += c;
        }
        inArgument = true;
    }
    if (inArgument)
        args << current;
    return args;
}

QByteArray AutostartEntry::contents(const QString& program)
{
    // A control character cannot be written into the line. A % is written %%, as the rules say, but GLib's
    // launcher (GNOME, XFCE, Cinnamon) looks for the program under the path with the %% still in it and starts
    // nothing: an entry that would start nothing is not written.
    for (const QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('%'))
            return {};
    // TryExec takes the path as a plain string value: a program that is gone is not started and not complained
    // about at every login.
    QString tryExec = program;
    tryExec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tickwell\n"
                                        "GenericName=Reminder and program launcher\n"
                                        "Comment=Starts the Tickwell clock and its reminders at login\n"
                                        "TryExec=%1\n"
                                        "Exec=%2\n"
                                        "Icon=tickwell\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n"
                                        "%3=true\n")
                             .arg(tryExec, execArgument(program), QString::fromLatin1(Mark));
    return text.toUtf8();
}

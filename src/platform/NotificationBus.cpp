/*
 * Searches the candidate paths in order for the notification module. The first one whose factory
 * accepts this program's interface version supplies the bus. A path that fails only moves the
 * search on, and a recorded reason reaches the caller only when no path gives a bus.
 */
#include "platform/NotificationBus.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {
// libtickwell-notify.so on Linux.
const QString ModuleName = QStringLiteral(TICKWELL_NOTIFY_MODULE_FILE);
} // namespace

QStringList notificationModuleCandidates()
{
    // applicationDirPath() needs the application object, so this must run after its construction.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList candidates{programFolder.filePath(ModuleName),
                           QDir::cleanPath(programFolder.filePath(QStringLiteral(TICKWELL_MODULEDIR_FROM_BINDIR))) +
                               QLatin1Char('/') + ModuleName,
                           QStringLiteral(TICKWELL_INSTALL_MODULEDIR "/") + ModuleName};
    // In an installed copy the second and third paths can be equal; a broken module there would
    // otherwise be tried and reported twice.
    candidates.removeDuplicates();
    return candidates;
}

std::unique_ptr<NotificationBus> loadNotificationBus(const QStringList& candidates, QString* why)
{
    QStringList failures;
    for (const QString& candidate : candidates) {
        QLibrary module(candidate);
        if (!module.load()) {
            // A missing file is the rule for all but one candidate; only other failures are worth naming.
            if (QFileInfo::exists(candidate))
                failures << module.errorString();
            continue;
        }
        // resolve() gives null for a library without the entry point, which then fails like a
        // refused version.
        const auto factory = reinterpret_cast<NotificationBusFactory>(module.resolve(NotificationBusEntry));
        NotificationBus* bus = factory ? factory(NotificationBusVersion) : nullptr;
        if (bus)
            // The module stays loaded for the rest of the run (QLibrary never unloads on destruction).
            return std::unique_ptr<NotificationBus>(bus);
        failures << QStringLiteral("%1 is not a notification module of this version of Tickwell")
                        .arg(QDir::toNativeSeparators(module.fileName()));
        module.unload();
    }
    if (why) {
        *why = failures.isEmpty() ? QStringLiteral("its module (%1) is neither beside the program nor in %2")
                                        .arg(ModuleName, QStringLiteral(TICKWELL_INSTALL_MODULEDIR))
                                  : failures.join(QStringLiteral("; "));
    }
    return nullptr;
}

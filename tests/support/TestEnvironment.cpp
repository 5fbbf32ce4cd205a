/*
 * Prepares the process a test runs in: its default locale and, on Unix, a user other than root.
 */
#include "support/TestEnvironment.h"

#include <vector>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void TestEnvironment::pinLocale(const QString& name)
{
    QLocale::setDefault(QLocale(name));
}

void TestEnvironment::runAsOrdinaryUser(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("TICKWELL_TEST_DROPPED"))
        return;
    // The new program inherits this mark and returns at the check above, so it cannot restart
    // itself endlessly.
    qputenv("TICKWELL_TEST_DROPPED", "1");
    char self[4096] = {};
    // readlink() writes no terminating zero; the spare byte of the zeroed buffer provides it.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::vector<char*> args = {const_cast<char*>("setpriv"), const_cast<char*>("--reuid=65534"),
                               const_cast<char*>("--regid=65534"), const_cast<char*>("--clear-groups"), self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("setpriv", args.data());
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
}

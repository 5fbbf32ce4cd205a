#include "platform/DetachedProgramStarter.h"
#include "platform/gui/NativeProgramStarter.h"
#include "platform/x11/X11WindowState.h"

namespace {

// The detached starter with its window-state watch; both live as long as the engine keeps the starter.
class X11ProgramStarter final : public ProgramStarter
{
public:
    X11ProgramStarter() : m_starter(&m_windowState) {}
    bool start(const QString& commandLine, const QString& workingFolder, int showCode, QString* error) override
    {
        return m_starter.start(commandLine, workingFolder, showCode, error);
    }

private:
    X11WindowState m_windowState;
    DetachedProgramStarter m_starter;
};

} // namespace

std::unique_ptr<ProgramStarter> createNativeProgramStarter()
{
    return std::make_unique<X11ProgramStarter>();
}

#pragma once

#include "support/JetWriter.h"

#include <QString>
#include <QStringList>

// Access files with a table Schedules (or without one), as the old program's users have them, written by
// JetWriter for the tests of tickwell --import. Each is named; the tests that use one say what it should give.
namespace JetFixtures {

// Every fixture's name.
QStringList names();
// The fixture of that name (an empty database for an unknown name).
JetWriter::Database fixture(const QString& name);
// Its file written into folder as <name>.mdb; the path, or an empty string when it cannot be written.
QString writeFixture(const QString& folder, const QString& name);

// The long memo of the "long-memos" fixture: just under the 4 MB of UTF-8 the import reads whole, and the one of
// "memo-too-long" just over them.
QString longMemo();
QString tooLongMemo();

} // namespace JetFixtures

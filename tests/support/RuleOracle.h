#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The days that python3-dateutil's rrule gives for a rule text, an independent reading of the calendar to
// check the program's own against. The rule starts at midnight of `anchor`; the days up to `last` are listed.
// dateutil, like the program, counts the start itself only where the rule gives it.
namespace RuleOracle {
// False with the reason when python3 or its dateutil module cannot be run.
bool days(const QString& rule, QDate anchor, QDate last, QList<QDate>* out, QString* error);
} // namespace RuleOracle

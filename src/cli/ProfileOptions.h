#pragma once

#include "setup/StoreProfile.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

// The profile options that init and profile share: one option per field of 門市資料表.
namespace nalo::cli {

// The options in the column order of the profile (--name ... --tax-number); initDefaults says what
// init takes when one is left out.
QList<QCommandLineOption> profileOptions(bool initDefaults);

// The option name of a field ("stall").
QString profileOptionName(int field);

// base with the fields that the command line sets replaced by their values.
setup::ProfileTexts profileFromOptions(const QCommandLineParser &parser, setup::ProfileTexts base);

// Whether the command line sets any field of the profile.
bool anyProfileOption(const QCommandLineParser &parser);

// The profile check of the command line (the whole text of --float must be a number), as a message that
// names the option: "--stall 的「1」不對：攤位代號是 2 到 9 的一位數字".
std::optional<QString> profileProblem(const setup::ProfileTexts &texts);
QString problemText(const setup::ProfileProblem &problem, const setup::ProfileTexts &texts);

} // namespace nalo::cli

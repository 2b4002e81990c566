#pragma once
// What the fuzzing targets do with one input, shared by the libFuzzer programs (built with
// the sanitizers, ./qmp fuzz) and by the regression test that replays the inputs kept in
// tests/fuzz/regressions/<target>/ in the normal build.
//
// An input is a document package; one that does not open as a package is taken as the
// main XML part of a small package of the target's kind, so that the XML readers are
// reached by inputs that would otherwise stop at the zip checks.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzz {

// The target names: "package", "word", "workbook", "slides".
const QStringList &TargetNames();
// Runs one input through a target; false for an unknown target name.
bool Run(const QString &target, const QByteArray &input);

} // namespace fuzz

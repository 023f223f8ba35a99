#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a private home and temporary folder, a core application, and a
// clean program state with the new-description defaults before each input.
namespace fuzzsupport {

// Once per process (called from LLVMFuzzerInitialize).
void init(int* argc, char*** argv);
// The private folder of this process, with its "/".
QString folder();
// Clears the program-wide records and makes the default description the current one.
void resetProgram();
// Writes the input as a file in folder() and returns its path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);
QString writeInput(const QString& name, const QByteArray& bytes);
// Fails the run (a crash libFuzzer records) when the current description is not the one given
// by its file bytes: a failed read must leave it as it was.
void expectUnchanged(const QByteArray& before, const char* what);
// The current description in the block format, for comparing before and after a read.
QByteArray descBytes();

}  // namespace fuzzsupport

// What went wrong while a shader preset loaded (a file not read, a
// compiler's or linker's log), kept so that the user can be told and not
// only the console. Any thread may add: a chain compiles passes in
// parallel.
#pragma once
#include <string>

// Prints the text, as before, and keeps it for the next take.
void NoteShaderDiagnostic(const std::string &text);
// Everything noted since the last take or clear, one note a line.
std::string TakeShaderDiagnostics();
void ClearShaderDiagnostics();

#pragma once
// What the window says of a failure: the reason shown to the supplier, and the lines
// start-up gathers for the proposal files it could not read or show.
#include <QString>

#include <exception>

namespace tavo {

// The message of a program failure, the text of a standard one; nothing for the
// silent abort or for a failure that is no exception class.
QString FailureReason(std::exception_ptr failure);

// A file that could not be read; one held by another program says how to get out.
QString LoadProblemText(const QString &file, std::exception_ptr failure);
// A file that was read but cannot be shown (a technical file with two options of one score).
QString ShowProblemText(const QString &file, const QString &reason);

} // namespace tavo

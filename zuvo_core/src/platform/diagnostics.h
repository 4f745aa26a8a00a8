#pragma once

#include <QString>

// Writes one diagnostic line, "<component>: <text>", to standard output, and to
// the support log when one is installed. Users never see these; they are for
// whoever reads the program's console or a log sent to support.
void diagnostic(const QString &component, const QString &text);

#pragma once

#include <QString>

// Writes one diagnostic line, "<component>: <text>", to standard output. Users
// never see these; they are for whoever reads the program's console.
void diagnostic(const QString &component, const QString &text);

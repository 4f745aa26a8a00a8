#pragma once

#include <QByteArray>

// The demo site's short user manual, a PDF written at start-up.
namespace demo {

QByteArray manualPdf();

} // namespace demo

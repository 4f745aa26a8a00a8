#pragma once

#include <QString>

// Bytes as megabytes for display: whole numbers from 10 MB on, one decimal below,
// halves away from zero, always a point as decimal separator.
QString formatMb(qint64 bytes);

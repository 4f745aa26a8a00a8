#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// Bytes done so far and the total when known. Called on the event loop once
// before a transfer and once after every piece, so it must return quickly.
using TransferProgress = std::function<void(qint64 done, std::optional<qint64> total)>;

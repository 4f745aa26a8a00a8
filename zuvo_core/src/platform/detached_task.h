#pragma once

#include <QCoroTask>
#include <QString>

namespace platform {

// Starts `task` for nobody to await, as a click or a timer starts work: it runs
// on by itself, and an exception it ends with is written to the support log
// under `component`. A QCoro task that nobody awaits keeps its exception to
// itself, and the fault would be lost without a trace.
void startDetached(QCoro::Task<> task, QString component);

} // namespace platform

#pragma once

#include <QString>

// The frame's fixed texts: the program's name, the banner and the dashboard's header.
// Plain functions, so that tests check every character without drawing anything.
namespace ui::texts {

QString appTitle();
QString bannerSubtitle();
QString greeting();
QString searchHint();

} // namespace ui::texts

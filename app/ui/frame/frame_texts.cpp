/*
 * Returns the frame's constant texts as fresh strings, in Turkish except for the program's name.
 */
#include "ui/frame/frame_texts.h"

namespace ui::texts {

QString appTitle()
{
    return QStringLiteral("ZUVO Vodavir");
}

QString bannerSubtitle()
{
    return QStringLiteral("Kalemini bağla, kitabını seç, tek tıkla yükle.");
}

QString greeting()
{
    return QStringLiteral("Hoş geldin 👋");
}

QString searchHint()
{
    return QStringLiteral("Kitap adı veya ID ara…");
}

} // namespace ui::texts

#pragma once

#include "ui/widgets/list_area.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the pen's views show, as plain values: the decision functions build
// them, the widgets only draw them.
namespace ui {

// How the pen status line reads.
enum class PenStatusTone { Checking, NeedsSetup, Connected, NotConnected };

struct PenChipView
{
    bool penPresent = false;
    QString statusLine;
    PenStatusTone tone = PenStatusTone::NotConnected;

    friend bool operator==(const PenChipView &, const PenChipView &) = default;
};

struct PenRowView
{
    QString title;
    QString facts;
    // The pen's list file does not name the book yet.
    bool unlisted = false;
    // The maker's file of a catalog book whose newer edition the site serves.
    bool update = false;

    friend bool operator==(const PenRowView &, const PenRowView &) = default;
};

// How full the pen is: a bar with its text.
struct CapacityView
{
    // The used share of the pen, 0 to 1.
    double used = 0;
    QString text;
    // Less than a tenth of the pen is free: the bar and its text warn.
    bool low = false;

    friend bool operator==(const CapacityView &, const CapacityView &) = default;
};

struct PenStatusCardView
{
    bool connected = false;
    QString heading;
    // The info lines of a present pen, or the one hint without a pen.
    QStringList lines;
    // Shown when the pen's size and free space are both known.
    std::optional<CapacityView> capacity;

    friend bool operator==(const PenStatusCardView &, const PenStatusCardView &) = default;
};

// The strip over a pen section's list.
enum class PenNotice {
    None,
    // The warning of a pen that needs setup ("Kalem & İçerik" only).
    SetupNeeded,
    // A pen set up by the program whose own book list is still to come: the
    // pen writes it when it is next switched on.
    SetupFinishing,
};

struct PenPanelView
{
    // The header's "Yenile": shown only with a pen, disabled while reading.
    bool refreshShown = false;
    bool refreshEnabled = false;
    PenNotice notice = PenNotice::None;
    PenStatusCardView status;
    ListArea<PenRowView> list;
    // The books with a newer edition, for "Tümünü Güncelle" ("Kitap Yükle" only).
    int updates = 0;

    friend bool operator==(const PenPanelView &, const PenPanelView &) = default;
};

} // namespace ui

#pragma once

#include "models/iso8601.h"

#include <QString>
#include <QTimeZone>

// The catalog's fixed texts and number formats.
// Plain functions, so that tests check every character without drawing anything.
namespace ui::texts {

QString offlineNotice();
// "(dd.MM.yyyy HH:mm)" of `savedAt` in `zone`; the year without padding.
QString savedAtNote(Instant savedAt, const QTimeZone &zone = QTimeZone::systemTimeZone());
// A catalog size in megabytes: whole numbers without decimals, otherwise one
// decimal rounded half away from zero as the number reads in decimal.
QString catalogMb(double sizeMb);
// The catalog card's facts: age + " yaş", language and size, joined by " • ".
QString catalogFacts(const QString &age, const QString &language, double sizeMb);
// The line under the title of the catalog section.
QString catalogSourceLine(const QString &websiteDomain);
// The subtitle of the card for an answer the catalog could not use.
QString formatErrorSubtitle(const QString &supportEmail);
// The joiner of every list of facts.
QString factSeparator();

} // namespace ui::texts

#pragma once

#include "faq_api.h"

#include <QByteArray>
#include <QList>

#include <variant>

// How the body of a 200 reply becomes a result, apart from the exchange: blocking
// work that runs off the event loop, since a long list takes a while to decode.

// Strict UTF-8, then FaqSource::parse; an unusable document gives "Yanıt okunamadı".
std::variant<QList<FaqItem>, FaqError> faqFromBody(const QByteArray &body);

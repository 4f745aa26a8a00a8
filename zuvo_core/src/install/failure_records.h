#pragma once

#include "catalog/book_catalog.h"
#include "catalog/faq_api.h"
#include "install/book_install_flow.h"
#include "install/pen_ops.h"
#include "platform/failure_log.h"

#include <optional>

// The support log's records of the failures the program shows, each built from
// the result that told it. An error kind is named as its enumeration names it;
// a result without one by its own name ("noPenFound", "networkError", ...).

platform::FailureRecord failureRecord(platform::Activity activity, const RemoteBook &book,
                                      const DownloadFailed &failed);
platform::FailureRecord failureRecord(platform::Activity activity, const RemoteBook &book,
                                      const PenInstallFailed &failed);
// None when the book got onto the pen.
std::optional<platform::FailureRecord> failureRecord(platform::Activity activity, const RemoteBook &book,
                                                     const BookInstallResult &result);
// A pen's file is named by its file name in place of a book id.
platform::FailureRecord failureRecord(platform::Activity activity, const QString &fileName, const QString &title,
                                      const DeleteFailed &failed);
// None for a catalog that loaded; a catalog read from the cache because the
// network failed is recorded with that failure.
std::optional<platform::FailureRecord> failureRecord(platform::Activity activity, const CatalogSnapshot &snapshot);
// None for questions fresh from the website.
std::optional<platform::FailureRecord> failureRecord(const FaqResult &result);

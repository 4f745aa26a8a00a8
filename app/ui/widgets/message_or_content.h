#pragma once

#include <QWidget>

class QStackedWidget;

namespace ui {

class CatalogMessage;
struct CatalogMessageModel;

// A list or grid, or the message card that stands in for it when there is
// nothing to show.
class MessageOrContent : public QWidget
{
public:
    explicit MessageOrContent(QWidget *content, QWidget *parent = nullptr);

    CatalogMessage *message() const { return m_message; }
    bool showsContent() const;

protected:
    void showMessage(const CatalogMessageModel &model);
    void showContent();

private:
    QStackedWidget *m_stack;
    CatalogMessage *m_message;
    QWidget *m_content;
};

} // namespace ui

/*
 * Puts a message card and the given content widget in one stack and shows one of them at a time.
 * Subclasses switch between them: showMessage updates the card before raising it, and showContent
 * raises the content.
 */
#include "message_or_content.h"

#include "ui/widgets/catalog_message.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace ui {

MessageOrContent::MessageOrContent(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget)
    , m_message(new CatalogMessage)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_message);
    m_stack->addWidget(m_content);
}

bool MessageOrContent::showsContent() const
{
    return m_stack->currentWidget() == m_content;
}

void MessageOrContent::showMessage(const CatalogMessageModel &model)
{
    m_message->setModel(model);
    m_stack->setCurrentWidget(m_message);
}

void MessageOrContent::showContent()
{
    m_stack->setCurrentWidget(m_content);
}

} // namespace ui

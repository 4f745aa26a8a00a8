#pragma once

#include "catalog/faq_api.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

class Spinner;

// What the FAQ section shows for its state, as plain values for tests.
namespace faq {

enum class Body { nothing, spinner, list, offlineList, error };

struct View
{
    Body body = Body::nothing;
    // The yellow note's text for an offline list.
    std::optional<QString> offlineNote;
    QList<FaqItem> items;
    // "Yenile" and "Tekrar Dene" are disabled while a load runs.
    bool actionEnabled = true;

    friend bool operator==(const View &, const View &) = default;
};

View view(const std::optional<FaqResult> &result, bool loading);

QString heading();
QString offlineNote(bool builtIn);
QString errorText();

} // namespace faq

// One question as an expandable card: the question in the row, the answer
// (selectable) below it while open.
class FaqCard : public QWidget
{
    Q_OBJECT
public:
    explicit FaqCard(const FaqItem &item, bool open = false, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QString question() const { return m_item.question; }
    QLabel *answerLabel() const { return m_answer; }
    QWidget *header() const { return m_header; }

signals:
    void toggled(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FaqItem m_item;
    bool m_open = false;
    QWidget *m_header;
    QLabel *m_arrow;
    QLabel *m_answer;
};

// The help section's questions: it loads them through its own FaqSource when
// first shown and shows the online, cached or built-in list, or an error with
// a way to try again.
class FaqSection : public QWidget
{
    Q_OBJECT
public:
    // One load of the questions; it must not depend on the section staying alive.
    using Load = std::function<QCoro::Task<FaqResult>()>;
    // The load of a FaqSource (kept by the function).
    static Load loadFrom(FaqSource source);

    // Without a load, a new FaqSource with its defaults.
    explicit FaqSection(Load load = {}, QWidget *parent = nullptr);

    const std::optional<FaqResult> &result() const { return m_result; }
    bool loading() const { return m_loading; }
    faq::View currentView() const { return faq::view(m_result, m_loading); }

    QCoro::Task<> loadQuestions();

    QList<FaqCard *> cards() const;
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *offlineBox() const { return m_offline; }
    QWidget *errorBox() const { return m_error; }
    Spinner *spinner() const { return m_spinner; }

signals:
    // A load has finished and its outcome is shown.
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    Load m_load;
    std::optional<FaqResult> m_result;
    bool m_loading = false;
    bool m_started = false;
    std::optional<faq::View> m_shown;
    // Questions the user has opened; they stay open when a reload brings them again.
    QSet<QString> m_openQuestions;

    Spinner *m_spinner;
    QWidget *m_offline;
    QLabel *m_offlineText;
    QPushButton *m_refresh;
    QWidget *m_error;
    QPushButton *m_retry;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};

} // namespace ui

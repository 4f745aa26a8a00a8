#pragma once

#include <QWidget>

#include <chrono>

class QLabel;
class QTimer;

namespace ui {

// The transient message at the bottom of the page: one at a time, a new one
// replacing the one showing; each goes after `duration`.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration {4000};

    // Floats over the bottom of `host`, following its size.
    explicit SnackBar(QWidget *host, std::chrono::milliseconds duration = defaultDuration);

    void showMessage(const QString &text);
    // The message showing, or empty.
    QString message() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *m_text;
    QTimer *m_timer;
};

} // namespace ui

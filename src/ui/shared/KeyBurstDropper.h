#pragma once

#include <QElapsedTimer>
#include <QObject>

// Drops the rest of a burst of keys, such as the digits and the Enter that a barcode scanner sends
// after its first character, wherever they would go (a message box that has just opened included).
// Started on the key that opened a warning; the first key after a pause of kPauseMs goes through and
// ends the dropping, so the cashier's own key closes the box.
class KeyBurstDropper : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 120;

    explicit KeyBurstDropper(QObject *parent = nullptr);

    // Drop the keys that follow from now on until a pause.
    void start();
    bool isDropping() const { return m_dropping; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QElapsedTimer m_sinceLastKey;
    bool m_dropping = false;
};

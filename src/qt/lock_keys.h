#pragma once
// Whether Caps Lock, Num Lock and Scroll Lock are on, for the status bar.

#include <QObject>
#include <functional>

namespace ostrel {

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockState&) const = default;
};

class LockKeys : public QObject {
    Q_OBJECT
public:
    LockKeys();
    ~LockKeys() override;
    LockState State() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct X11Leds;
    X11Leds* m_leds = nullptr;  // the keyboard's LEDs, when X11 tells them
    LockState m_followed;       // else the lock keys pressed since start
    bool m_following = false;
    ulong m_lastKeyTime = 0;
};

}  // namespace ostrel

/*
 * Reads the lock keys from one of two sources, chosen once in the constructor. On xcb, State()
 * asks the X server for the keyboard's named indicators at each call. Otherwise an
 * application-wide event filter flips a stored state, all off at first, with each press of a lock
 * key, and State() returns that.
 */
#include "qt/lock_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QKeyEvent>
#include <dlfcn.h>

namespace ostrel {

// libX11 is loaded when it is there, so the program needs no X11 headers or
// link-time dependency, and runs unchanged on Wayland and offscreen.
struct LockKeys::X11Leds {
    using AtomT = unsigned long;
    using InternAtom = AtomT (*)(void* display, const char* name, int onlyIfExists);
    using GetNamedIndicator = int (*)(void* display, AtomT name, int* index, int* state,
                                      void* map, int* real);

    void* library = nullptr;
    // Qt's own connection, borrowed: the destructor closes only the library.
    void* display = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;
    AtomT caps = 0, num = 0, scroll = 0;

    static X11Leds* Open();
    ~X11Leds()
    {
        if (library)
            dlclose(library);
    }
    bool Lit(AtomT name) const
    {
        int index = 0, state = 0;
        // A zero atom or an indicator the keyboard does not have reads as off. The two null
        // pointers decline the indicator's map and its real flag.
        return name && getNamedIndicator(display, name, &index, &state, nullptr, nullptr) && state;
    }
};

LockKeys::X11Leds* LockKeys::X11Leds::Open()
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto* leds = new X11Leds;
    leds->library = library;
    leds->display = x11->display();
    auto intern = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
    leds->getNamedIndicator =
        reinterpret_cast<GetNamedIndicator>(dlsym(library, "XkbGetNamedIndicator"));
    if (!intern || !leds->getNamedIndicator) {
        // The destructor also closes the library here, so it needs no dlclose of its own.
        delete leds;
        return nullptr;
    }
    // The 1 looks up existing atoms only: a name the server does not know gives 0, which Lit takes
    // as off.
    leds->caps = intern(leds->display, "Caps Lock", 1);
    leds->num = intern(leds->display, "Num Lock", 1);
    leds->scroll = intern(leds->display, "Scroll Lock", 1);
    return leds;
#else
    return nullptr;
#endif
}

LockKeys::LockKeys()
{
    // When Open returns null, as without libX11, an xcb session follows key presses too.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_leds = X11Leds::Open();
    // Elsewhere follow the lock keys as they are pressed; offscreen has no keyboard.
    m_following = !m_leds && QGuiApplication::platformName() != QLatin1String("offscreen") &&
                  QGuiApplication::platformName() != QLatin1String("minimal");
    if (m_following && qGuiApp)
        qGuiApp->installEventFilter(this);
}

LockKeys::~LockKeys() { delete m_leds; }

LockState LockKeys::State() const
{
    if (!m_leds)
        return m_followed;
    return {m_leds->Lit(m_leds->caps), m_leds->Lit(m_leds->num), m_leds->Lit(m_leds->scroll)};
}

bool LockKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key event passes the filter again for each widget it propagates to.
        if (!key->isAutoRepeat() && key->timestamp() != m_lastKeyTime) {
            // Deliveries of one press share its timestamp: 5000 seen at a widget and again at its
            // parent flips once, and a press at 5400 flips back.
            m_lastKeyTime = key->timestamp();
            switch (key->key()) {
            case Qt::Key_CapsLock: m_followed.caps = !m_followed.caps; break;
            case Qt::Key_NumLock: m_followed.num = !m_followed.num; break;
            case Qt::Key_ScrollLock: m_followed.scroll = !m_followed.scroll; break;
            default: break;
            }
        }
    }
    // The base filter returns false, so the key still reaches its widget.
    return QObject::eventFilter(watched, event);
}

}  // namespace ostrel

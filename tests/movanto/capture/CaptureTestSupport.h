// The environment's locale for one test (the generated en_US.UTF-8 and de_DE.UTF-8, or others).
#pragma once

#include <cstdlib>
#include <string>

class ScopedLocaleEnv {
public:
    explicit ScopedLocaleEnv(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) {
            m_old = old;
            m_had = true;
        }
        setenv("LC_ALL", name, 1);
    }
    ~ScopedLocaleEnv() {
        if (m_had)
            setenv("LC_ALL", m_old.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    ScopedLocaleEnv(const ScopedLocaleEnv&) = delete;
    ScopedLocaleEnv& operator=(const ScopedLocaleEnv&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

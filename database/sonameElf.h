#pragma once

#include <QString>

// The SONAME a shared library gives itself (its ELF dynamic section's DT_SONAME), which a
// copy under another file name keeps; empty when fichero is no ELF library of this machine's
// byte order or names none.
QString sonameElf(const QString &fichero);

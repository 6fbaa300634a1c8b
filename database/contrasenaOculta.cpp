/*
 * Masks a password of four or more characters wherever a text repeats it.
 */
#include "contrasenaOculta.h"

QString sinContrasena(QString texto, const QString &contrasena)
{
    constexpr qsizetype longitudMinimaOculta = 4;
    // An empty or very short one would also match inside unrelated words.
    if (contrasena.size() >= longitudMinimaOculta)
        texto.replace(contrasena, QStringLiteral("***"));
    return texto;
}

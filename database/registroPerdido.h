#pragma once

// A row read before is no longer in the result: the statement ran again and gave fewer rows
// or another shape. Throws the one message every engine and the query give for it.
[[noreturn]] void registroPerdido();

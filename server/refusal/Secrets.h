#pragma once

#include <QString>

namespace server {

// The text with every password in it replaced by "***": the one of a URI (`postgresql://user:secret@host`)
// and the values of `password=`, `PWD=` and their like in connection strings and statements. Rather masks too
// much.
QString MaskSecrets(QStringView text);

} // namespace server

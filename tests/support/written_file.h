#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing_support {

// Writes `bytes` to the file at `path`, replacing what it held; whether it worked.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace testing_support

/*
 * Reduces a window or tab title to the part that names the call. The trimmed title loses its
 * unread count, is cut into pieces, and the first piece found neither in the rejected words nor in
 * the noise phrases wins. Both lookups compare whole pieces in lower case, so a piece that merely
 * contains an app's name survives. The word sets are static, built on first use and then only
 * read.
 */
#include "macos/Runner/calls/CallTitleCleaner.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

namespace runner {

namespace {

using namespace Qt::Literals::StringLiterals;

const std::array<QString, 4>& separators() {
  static const std::array<QString, 4> list{u" - "_s, u" \u2013 "_s, u" \u2014 "_s, u" | "_s};
  return list;
}

// Phrases that name a state rather than a call.
const QSet<QString>& noise() {
  // Entries must be lower case, because the lookup is made with a lowered piece.
  static const QSet<QString> set{
      u"meet"_s,          u"meeting"_s,         u"audio playing"_s, u"camera recording"_s, u"microphone recording"_s,
      u"zoom meeting"_s,  u"zoom workplace"_s,  u"zoom"_s,          u"huddle"_s,           u"voice connected"_s,
      u"video connected"_s, u"now sharing"_s,   u"people"_s,        u"chat"_s,
  };
  return set;
}

// Every alias of every catalog row: a piece naming any call app is not a call title.
const QSet<QString>& catalogAliases() {
  static const QSet<QString> set = [] {
    QSet<QString> all;
    for (const auto& app : CallAppCatalog::apps())
      for (const auto& alias : app.aliases) all.insert(QString::fromStdString(alias).toLower());
    return all;
  }();
  return set;
}

// True for an empty text too, so a leading "()" is dropped like a count.
bool isAllNumeric(const QString& text) {
  const auto codePoints = text.toUcs4();
  return std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return QChar::isNumber(c); });
}

// A leading "(12)" is an unread count, not part of the title.
QString dropUnreadCount(const QString& title) {
  if (!title.startsWith(u'(')) return title;
  const qsizetype close = title.indexOf(u')');
  if (close < 0) return title;
  if (!isAllNumeric(title.mid(1, close - 1))) return title;
  // For "(12) Standup" the bracket closes at index 3, "12" is numeric, and the text from index 4
  // is trimmed to "Standup".
  return title.mid(close + 1).trimmed();
}

QStringList splitAtSeparators(const QString& title) {
  QStringList pieces{title};
  for (const auto& separator : separators()) {
    QStringList next;
    // Each pass cuts the pieces of the pass before, so mixed separators work and order is kept.
    // The separators include their spaces, which leaves "Follow-up" whole. Empty pieces stay in
    // the list and are skipped by clean().
    for (const auto& piece : pieces) next += piece.split(separator, Qt::KeepEmptyParts);
    pieces = std::move(next);
  }
  return pieces;
}

QSet<QString> rejectedWords(const CallApp& app, const std::optional<std::string>& serviceName) {
  // Works on a copy, so the words of this app and service never enter the shared alias set.
  QSet<QString> rejected = catalogAliases();
  rejected.insert(QString::fromStdString(app.name).toLower());
  if (serviceName) rejected.insert(QString::fromStdString(*serviceName).toLower());
  for (const auto& alias : app.aliases) rejected.insert(QString::fromStdString(alias).toLower());
  return rejected;
}

}  // namespace

std::optional<std::string> CallTitleCleaner::clean(const std::string& title, const CallApp& app,
                                                   const std::optional<std::string>& serviceName) {
  const QString trimmed = QString::fromStdString(title).trimmed();
  const QStringList pieces = splitAtSeparators(dropUnreadCount(trimmed));
  const QSet<QString> rejected = rejectedWords(app, serviceName);
  for (const auto& piece : pieces) {
    const QString candidate = piece.trimmed();
    if (candidate.isEmpty()) continue;
    const QString lower = candidate.toLower();
    if (rejected.contains(lower) || noise().contains(lower)) continue;
    // Returns the piece in its own letter case; the lowered form serves only the lookup.
    return candidate.toStdString();
  }
  return std::nullopt;
}

}  // namespace runner

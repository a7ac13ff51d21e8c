#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui::dashboard_test {

// A task of any kind with a fixed id and rank, for the ordering and layout
// rules, which read nothing else of a task.
class FakeTask final : public DashboardTask {
 public:
  FakeTask(std::string id, DashboardTaskKind kind, int rank, tk::WallTime seen)
      : DashboardTask(seen), id_(std::move(id)), kind_(kind), rank_(rank) {}
  std::string id() const override { return id_; }
  DashboardTaskKind kind() const override { return kind_; }
  int rank(tk::WallTime) const override { return rank_; }

 private:
  std::string id_;
  DashboardTaskKind kind_;
  int rank_;
};

inline std::tm calendarFields(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return fields;
}

// The instant the desktop's clock shows as that local date and time, so tests
// hold in any time zone.
inline tk::WallTime localInstant(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields = calendarFields(year, month, day, hour, minute, second);
  fields.tm_isdst = -1;
  return tk::WallTime(std::chrono::seconds(std::mktime(&fields)));
}

// The instant of that date and time in UTC: one side of an hour the local
// clock shows twice.
inline tk::WallTime utcInstant(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm fields = calendarFields(year, month, day, hour, minute, second);
  return tk::WallTime(std::chrono::seconds(timegm(&fields)));
}

inline DashboardTaskPtr fakeTask(const std::string& id, DashboardTaskKind kind, int seenSeconds = 0) {
  const int rank = kind == DashboardTaskKind::nowPlaying ? 3
                   : kind == DashboardTaskKind::timer || kind == DashboardTaskKind::stopwatch ? 2
                                                                                              : 1;
  return std::make_shared<FakeTask>(id, kind, rank, tk::WallTime(std::chrono::seconds(1'800'000'000 + seenSeconds)));
}

}  // namespace ui::dashboard_test

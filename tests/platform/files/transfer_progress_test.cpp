/*
 * Checks how transfers are announced to subscribers of a folder and how a transfer reacts to
 * requests. A subscriber's handler runs when a transfer is published and returns a function, which
 * the hub calls when that transfer is unpublished.
 */
#include "platform/files/transfer_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(TransferProgressHubTest, HearsPublicationsOfItsFolderFromAnyThreadUntilUnsubscribed) {
  SimulatedTransferProgressHub hub;
  auto early = std::make_shared<TransferProgress>(TransferProgress::State{.fileUrl = "/dl/early.zip"});
  auto elsewhere = std::make_shared<TransferProgress>(TransferProgress::State{.fileUrl = "/other/x.zip"});
  hub.publish(early);
  hub.publish(elsewhere);

  // Atomic because the handlers also run on the thread started below.
  std::atomic<int> began{0};
  std::atomic<int> ended{0};
  const auto token = hub.subscribe("/dl", [&](const TransferProgressPointer&) {
    ++began;
    return std::function<void()>([&] { ++ended; });
  });
  // What was published already is heard at once; another folder's is not.
  EXPECT_EQ(began, 1);

  auto late = std::make_shared<TransferProgress>(TransferProgress::State{.fileUrl = "/dl/late.zip"});
  // Joining first means that both calls have finished before the counts are read.
  std::thread([&] {
    hub.publish(late);
    hub.unpublish(early);
  }).join();
  EXPECT_EQ(began, 2);
  // Only early has ended; late is still published, so the unpublish after unsubscribing has
  // something to stay silent about.
  EXPECT_EQ(ended, 1);

  hub.unsubscribe(token);
  hub.unpublish(late);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(hub.subscriberCount(), 0u);
}

// Another thread may unpublish while a subscriber is still hearing the
// publication; handlers that unpublish from within make that moment certain.
TEST(TransferProgressHubTest, AnUnpublicationDuringThePublishingHandlerStillEndsTheTransfer) {
  for (const bool publishedBeforeSubscribing : {false, true}) {
    SCOPED_TRACE(publishedBeforeSubscribing ? "heard on subscribing" : "heard on publishing");
    SimulatedTransferProgressHub hub;
    auto progress = std::make_shared<TransferProgress>(TransferProgress::State{.fileUrl = "/dl/movie.mp4"});
    if (publishedBeforeSubscribing) hub.publish(progress);
    int ended = 0;
    hub.subscribe("/dl", [&](const TransferProgressPointer& published) {
      // At this moment the hub does not yet have the end function, which is returned one line
      // later. It has to notice the unpublication and still call the function once.
      hub.unpublish(published);
      return std::function<void()>([&] { ++ended; });
    });
    if (!publishedBeforeSubscribing) hub.publish(progress);
    EXPECT_EQ(ended, 1);
    // Published again, it is a new transfer that ends again.
    hub.publish(progress);
    EXPECT_EQ(ended, 2);
  }
}

TEST(TransferProgressTest, ActsOnRequestsOnlyWhereItsFlagsAllow) {
  // By default a transfer is neither pausable nor cancellable, so both requests leave the state
  // unchanged.
  TransferProgress fixed;
  fixed.pause();
  fixed.cancel();
  EXPECT_FALSE(fixed.state().isPaused);
  EXPECT_FALSE(fixed.state().isCancelled);

  TransferProgress open(TransferProgress::State{.isPausable = true, .isCancellable = true});
  open.pause();
  EXPECT_TRUE(open.state().isPaused);
  open.resume();
  EXPECT_FALSE(open.state().isPaused);
  open.cancel();
  EXPECT_TRUE(open.state().isCancelled);
  open.setUnits(25, 100);
  EXPECT_DOUBLE_EQ(open.state().fractionCompleted, 0.25);
}

}  // namespace
}  // namespace platform

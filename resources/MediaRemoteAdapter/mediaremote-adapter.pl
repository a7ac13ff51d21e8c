#!/usr/bin/perl
# The media-remote adapter on Linux. It speaks the adapter's line format over
# one of two players:
#
# - a simulated player, when its state lives in player.json inside the
#   framework folder (the demo and the tests write it):
#
#     {"nowPlaying": {...the now-playing keys...},
#      "tracks": [{"title": ..., "artist": ..., "album": ..., "duration": ...}, ...],
#      "position": 0}
#
# - otherwise the desktop's own media players (MPRIS on the session bus),
#   through marovell-mpris in the framework folder, which takes over the run
#   with the same command and arguments.
#
# Usage: mediaremote-adapter.pl FRAMEWORK stream [--debounce=MS]
#        mediaremote-adapter.pl FRAMEWORK send COMMAND
#        mediaremote-adapter.pl FRAMEWORK seek MICROSECONDS
#        mediaremote-adapter.pl FRAMEWORK speed RATE
#
# "stream" prints the whole state as one JSON line, then one line with only
# the changed keys ("diff": true, removed keys as null) whenever the state
# changes; it sleeps while nothing changes. With the simulated player every
# run appends its command to commands.log in the framework folder, so the
# host's commands can be followed.
use strict;
use warnings;
use JSON::PP;
use POSIX qw(strftime);
use IO::Poll qw(POLLERR POLLIN);
use Time::HiRes qw(sleep);

my ($framework, $command, @args) = @ARGV;
if (!defined $framework || !-d $framework || !defined $command) {
    print STDERR "usage: $0 FRAMEWORK stream|send|seek|speed [ARGUMENT]\n";
    exit 2;
}
my $state_file = "$framework/player.json";
my $log_file = "$framework/commands.log";
my $desktop_players = "$framework/marovell-mpris";
my $json = JSON::PP->new->canonical(1)->utf8(1)->allow_nonref(1);

sub read_player {
    open(my $fh, '<:raw', $state_file) or return {};
    local $/;
    my $text = <$fh>;
    close($fh);
    my $player = eval { $json->decode($text) };
    return ref($player) eq 'HASH' ? $player : {};
}

sub write_player {
    my ($player) = @_;
    my $temporary = "$state_file.$$.tmp";
    open(my $fh, '>:raw', $temporary) or die "cannot write $temporary: $!\n";
    print $fh $json->encode($player);
    close($fh);
    rename($temporary, $state_file) or die "cannot replace $state_file: $!\n";
}

# Hands the run over to the desktop's players unless the simulated player is
# there; returns only when that is not possible.
sub run_desktop_players {
    return if -e $state_file || !-x $desktop_players;
    exec { $desktop_players } $desktop_players, @_;
}

sub log_command {
    open(my $fh, '>>', $log_file) or return;
    print $fh join(' ', @_), "\n";
    close($fh);
}

sub now_playing {
    my ($player) = @_;
    $player->{nowPlaying} = {} if ref($player->{nowPlaying}) ne 'HASH';
    return $player->{nowPlaying};
}

sub move_track {
    my ($player, $step) = @_;
    my $tracks = $player->{tracks};
    return if ref($tracks) ne 'ARRAY' || !@$tracks;
    my $count = scalar(@$tracks);
    my $position = (($player->{position} // 0) + $step) % $count;
    $player->{position} = $position;
    my $now = now_playing($player);
    delete @$now{qw(title artist album duration artworkData)};
    my $track = $tracks->[$position];
    $now->{$_} = $track->{$_} for grep { defined $track->{$_} } keys %$track;
    $now->{elapsedTime} = 0;
}

sub run_command {
    my ($name, $argument) = @_;
    # \z, not $: a number followed by a line feed is not a number.
    if (!defined $argument || ($name eq 'send' && $argument !~ /\A-?\d+\z/)
        || ($name eq 'seek' && $argument !~ /\A-?\d+\z/)
        || ($name eq 'speed' && $argument !~ /\A-?\d+(\.\d+)?\z/)) {
        print STDERR "bad argument for $name\n";
        exit 2;
    }
    run_desktop_players($name, $argument);
    log_command($name, $argument);
    my $player = read_player();
    my $now = now_playing($player);
    if ($name eq 'send') {
        if ($argument == 0) { $now->{playing} = JSON::PP::true }
        elsif ($argument == 1) { $now->{playing} = JSON::PP::false }
        elsif ($argument == 2) { $now->{playing} = $now->{playing} ? JSON::PP::false : JSON::PP::true }
        elsif ($argument == 4) { move_track($player, 1) }
        elsif ($argument == 5) { move_track($player, -1) }
        else { exit 0 }
    } elsif ($name eq 'seek') {
        $now->{elapsedTime} = $argument / 1000000;
    } else {
        $now->{playbackRate} = $argument + 0;
    }
    $now->{timestamp} = strftime('%Y-%m-%dT%H:%M:%SZ', gmtime());
    write_player($player);
}

# What tells a change of player.json: replaced whole (a new inode), or written
# in place (size, modification time). Empty while there is no file.
sub player_stamp {
    my @info = Time::HiRes::stat($state_file) or return '';
    return join(':', @info[0, 1, 7, 9]);
}

# Notifications of the framework folder, when the system gives them
# (Linux::Inotify2); undef otherwise, and the stream then looks at the file's
# stamp once per interval.
sub watch_framework {
    return undef if !eval { require Linux::Inotify2; 1 };
    my $inotify = Linux::Inotify2->new or return undef;
    $inotify->blocking(0);
    my $mask = Linux::Inotify2::IN_CLOSE_WRITE() | Linux::Inotify2::IN_MOVED_TO() | Linux::Inotify2::IN_CREATE()
        | Linux::Inotify2::IN_DELETE() | Linux::Inotify2::IN_MOVED_FROM() | Linux::Inotify2::IN_DELETE_SELF()
        | Linux::Inotify2::IN_MOVE_SELF();
    $inotify->watch($framework, $mask) or return undef;
    open(my $handle, '<&=', $inotify->fileno) or return undef;
    return { inotify => $inotify, handle => $handle };
}

# Sleeps until player.json may have changed. Exits when the host has gone:
# standard output lost its reader (or, without notifications, the process has
# a new parent), or when the framework folder went away.
sub wait_for_player {
    my ($watch, $interval, $host) = @_;
    if (!$watch) {
        sleep($interval);
        exit 0 if getppid() != $host;
        return;
    }
    my $poll = IO::Poll->new;
    $poll->mask(\*STDOUT => POLLERR);
    $poll->mask($watch->{handle} => POLLIN);
    while (1) {
        my $ready = $poll->poll();
        next if $ready < 0 && $!{EINTR};
        exit 0 if $ready < 0 || $poll->events(\*STDOUT);
        my $touched = 0;
        for my $event ($watch->{inotify}->read) {
            exit 1 if $event->IN_IGNORED || $event->IN_DELETE_SELF || $event->IN_MOVE_SELF;
            $touched = 1 if $event->name eq 'player.json';
        }
        return if $touched;
    }
}

# --debounce=MS: at most one line per MS milliseconds; changes that come
# sooner are merged into the next line.
sub stream {
    my $interval = 0.25;
    for (@args) { $interval = $1 / 1000 if /^--debounce=(\d+)$/ }
    $interval = 0.01 if $interval < 0.01;
    run_desktop_players('stream', @args);
    log_command('stream');
    $| = 1;
    $SIG{PIPE} = sub { exit 0 };
    # The host may end without a word (a crash): then nobody reads any more.
    my $host = getppid();
    my $watch = watch_framework();
    my ($last, $stamp, $read_at);
    while (1) {
        my $now_stamp = player_stamp();
        if (!defined $stamp || $now_stamp ne $stamp) {
            $stamp = $now_stamp;
            $read_at = Time::HiRes::time();
            my $now = now_playing(read_player());
            if (!defined $last) {
                print $json->encode({diff => JSON::PP::false, payload => $now}), "\n";
            } else {
                my %changes;
                for my $key (keys %$last) { $changes{$key} = undef if !exists $now->{$key} }
                for my $key (keys %$now) {
                    next if exists $last->{$key} && $json->encode($last->{$key}) eq $json->encode($now->{$key});
                    $changes{$key} = $now->{$key};
                }
                print $json->encode({diff => JSON::PP::true, payload => \%changes}), "\n" if %changes;
            }
            $last = $now;
        }
        wait_for_player($watch, $interval, $host);
        my $early = $read_at + $interval - Time::HiRes::time();
        sleep($early) if $early > 0;
    }
}

if ($command eq 'stream') { stream() }
elsif ($command eq 'send' || $command eq 'seek' || $command eq 'speed') { run_command($command, $args[0]) }
else {
    print STDERR "unknown command $command\n";
    exit 2;
}

#!/usr/bin/env python3
"""End-to-end checks of media clients on loopback, with two 40-second clips that
ffmpeg makes from its test source for each run (H.264 in mp4, VP9 in webm): ffmpeg
decoding a frame from the middle of each over HTTP, and Chromium playing each in a
<video> element and seeking it to 20 seconds. Usage:
    end_to_end_media.py PROGRAM BUILD_FOLDER
"""
import os
import sys
import unittest

from support import ServedSuite, chromium, log_line, run

SEEK_SECONDS = 20
# A keyframe every second, so that a seek decodes from near its target. The mp4 keeps
# its index at the end, where a player must fetch it with a range before it can play.
CLIPS = {
    "clip.mp4": ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25"],
    "clip.webm": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "400k", "-g", "25"],
}
PLAYER = "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Player</title>\n<video playsinline></video>\n"


def frame_at(source, seconds):
    """The checksum line of the first frame that ffmpeg decodes after seeking the
    source (a file or a URL) to the given time; fails on any warning from ffmpeg."""
    result = run("ffmpeg", "-nostdin", "-hide_banner", "-v", "warning", "-rw_timeout", "30000000",
                 "-ss", str(seconds), "-i", source, "-frames:v", "1", "-f", "framemd5", "-")
    if result.stderr.strip():
        raise AssertionError(f"ffmpeg warned reading {source}:\n{result.stderr}")
    frames = [line for line in result.stdout.splitlines() if line and not line.startswith("#")]
    if len(frames) != 1:
        raise AssertionError(f"ffmpeg decoded {len(frames)} frames from {source}:\n{result.stdout}")
    return frames[0]


class Media(ServedSuite):
    @classmethod
    def fill_root(cls):
        media = os.path.join(cls.root, "media")
        os.makedirs(media)
        for name, codec in CLIPS.items():
            run("ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-f", "lavfi",
                "-i", "testsrc=duration=40:size=320x240:rate=25", *codec, os.path.join(media, name))
        with open(os.path.join(media, "player.html"), "w", encoding="utf-8") as page:
            page.write(PLAYER)
        # ffmpeg reads the clips under names of its own, so that its log lines are its own.
        os.makedirs(os.path.join(media, "ffmpeg"))
        for name in CLIPS:
            os.link(os.path.join(media, name), os.path.join(media, "ffmpeg", name))

    def test_ffmpeg_decodes_a_frame_from_the_middle(self):
        for name in CLIPS:
            with self.subTest(clip=name):
                local = frame_at(os.path.join(self.root, "media", name), SEEK_SECONDS)
                remote = frame_at(f"{self.base}/media/ffmpeg/{name}", SEEK_SECONDS)
                self.assertEqual(remote, local, "the frame decoded over HTTP is not the one at 20 s")
                # ffmpeg seeks over HTTP with ranges; a whole-file reply would have it read
                # through the first half of the clip instead.
                self.program.wait_for_log(
                    lambda log: log_line(f"/media/ffmpeg/{name}", "HTTP/1.1 206 Partial Content") in log)

    def test_chromium_plays_and_seeks_both_clips(self):
        played = chromium("video.mjs", self.base + "/media/player.html", str(SEEK_SECONDS), *CLIPS)
        self.assertEqual([clip["src"] for clip in played], list(CLIPS))
        for clip in played:
            with self.subTest(clip=clip["src"]):
                self.assertAlmostEqual(clip["duration"], 40, delta=0.5)
                self.assertAlmostEqual(clip["afterSeek"], SEEK_SECONDS, delta=0.5)
                self.assertGreater(clip["playedTo"], SEEK_SECONDS + 0.5)
                self.assertEqual((clip["width"], clip["height"]), (320, 240))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

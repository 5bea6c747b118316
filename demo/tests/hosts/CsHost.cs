// A C# host over the generated binding: initialises the SDK, pings it, finds the simulated
// terminal, logs in and reads its volume through the wide-text functions, then downloads the
// terminal's play logs through zlDownloadTerminalPlayLogAsyncW, whose callback hands UTF-8 text.
// The terminal's FTP role is played by a server on 127.0.0.1:FTPPORT; the host points the
// terminal's record at it. It returns from Main when every answer is as expected.
//
//   mono CsHost.exe ROOT SERIAL FTPPORT DOWNLOADS      (libtarsiccore.so on LD_LIBRARY_PATH,
//                                                       TARSIC_FTP_PASSWORD_SUFFIX as the server's)

using System;
using System.Collections.Concurrent;
using tarsiccoresample;

public static class CsHost
{
    sealed class Recorder
    {
        public readonly BlockingCollection<Tuple<int, string>> Answers = new BlockingCollection<Tuple<int, string>>();
        public readonly exportTarsicCallback Wide;
        public readonly exportNarrowCallback Narrow;

        public Recorder()
        {
            Wide = (code, data) => Answers.Add(Tuple.Create((int)code, tarsiccore.Text(data)));
            Narrow = (code, data) => Answers.Add(Tuple.Create((int)code, tarsiccore.Utf8Text(data)));
        }

        public Tuple<int, string> Next(string what)
        {
            Tuple<int, string> answer;
            if (!Answers.TryTake(out answer, TimeSpan.FromSeconds(20)))
                Fail("no answer to " + what);
            Console.WriteLine(what + ": " + answer.Item1 + " " + answer.Item2);
            return answer;
        }
    }

    static void Fail(string text)
    {
        Console.Error.WriteLine("FAILED: " + text);
        tarsiccore.EndProcess(1);
    }

    public static int Main(string[] args)
    {
        string root = args[0];
        string sn = args[1];
        if (tarsiccore.ZlInitW(tarsiccore.Request(root), tarsiccore.Request("{\"company\":\"c# host\"}")) != 0)
            Fail("zlInitW");
        var ping = new Recorder();
        tarsiccore.ZlPing(ping.Narrow);
        var pong = ping.Next("zlPing");
        if (pong.Item1 != 0 || pong.Item2 != "pong")
            Fail("pong");

        var search = new Recorder();
        tarsiccore.ZlSearchTerminalAsyncW(search.Wide);
        var found = search.Next("zlSearchTerminalAsyncW");
        if (found.Item1 != 0 || !found.Item2.Contains(sn))
            Fail("search");
        if (!found.Item2.Contains("模拟屏幕"))
            Fail("wide text of the terminal's name");

        var login = new Recorder();
        tarsiccore.ZlLoginAsyncW(tarsiccore.Request("{\"sn\":\"" + sn + "\",\"username\":\"admin\",\"password\":\"x\",\"loginType\":0}"), login.Wide);
        if (login.Next("zlLoginAsyncW").Item1 != 0)
            Fail("log-in");

        var volume = new Recorder();
        tarsiccore.ZlGetVolumeAsyncW(tarsiccore.Request("{\"sn\":\"" + sn + "\"}"), volume.Wide);
        var read = volume.Next("zlGetVolumeAsyncW");
        if (read.Item1 != 0 || !read.Item2.Contains("\"ratio\":60.0"))
            Fail("volume");

        // The play logs: the terminal's files reach a folder whose name is not ASCII, and the
        // final answer names that folder in UTF-8.
        string ftpPort = args[2];
        string filePath = args[3] + "/播放日志";
        var record = new Recorder();
        foreach (var field in new[] { Tuple.Create("ip", "127.0.0.1"), Tuple.Create("ftpPort", ftpPort) }) {
            tarsiccore.ZlSetTerminalInfoAsyncW(tarsiccore.Request("{\"sn\":\"" + sn + "\",\"type\":\"" + field.Item1 + "\",\"value\":\"" + field.Item2 + "\"}"), record.Wide);
            if (record.Next("zlSetTerminalInfoAsyncW " + field.Item1).Item1 != 0)
                Fail("terminal record " + field.Item1);
        }
        var playLog = new Recorder();
        tarsiccore.ZlDownloadTerminalPlayLogAsyncW(tarsiccore.Request("{\"sn\":\"" + sn + "\",\"fileName\":\"play\",\"filePath\":\"" + filePath + "\"}"), playLog.Narrow);
        var report = playLog.Next("zlDownloadTerminalPlayLogAsyncW");
        while (report.Item1 == 0) {
            if (!report.Item2.StartsWith("{\"m_curBytes\":", StringComparison.Ordinal))
                Fail("progress report " + report.Item2);
            report = playLog.Next("zlDownloadTerminalPlayLogAsyncW");
        }
        string folder = filePath + "/play/play_log";
        if (report.Item1 != 65381 || report.Item2 != folder)
            Fail("play log download: " + report.Item1 + " " + report.Item2);
        if (System.IO.File.ReadAllText(folder + "/play_1.log", System.Text.Encoding.UTF8) != "节目 1 播放\n")
            Fail("downloaded play log");
        Console.WriteLine("c# host: all answers as expected");
        GC.KeepAlive(ping);
        GC.KeepAlive(search);
        GC.KeepAlive(login);
        GC.KeepAlive(volume);
        GC.KeepAlive(record);
        GC.KeepAlive(playLog);
        // It returns from Main, as any program: the binding lets the process end.
        return 0;
    }
}

// A C# host over the generated binding: initialises the SDK, pings it, finds the simulated
// terminal, logs in and reads its volume through the wide-text functions.
//
//   mono CsHost.exe ROOT SERIAL      (libtarsiccore.so on LD_LIBRARY_PATH)

using System;
using System.Collections.Concurrent;
using System.Runtime.InteropServices;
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
            Narrow = (code, data) => Answers.Add(Tuple.Create((int)code, Marshal.PtrToStringAnsi(data)));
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

    [DllImport("libc")]
    static extern void _exit(int status);

    static void Fail(string text)
    {
        Console.Error.WriteLine("FAILED: " + text);
        Console.Error.Flush();
        _exit(1);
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
        Console.WriteLine("c# host: all answers as expected");
        GC.KeepAlive(ping);
        GC.KeepAlive(search);
        GC.KeepAlive(login);
        GC.KeepAlive(volume);
        // The SDK has no shut-down call and its threads may still call back (the log-in's
        // connection events) while mono shuts down, which then waits for them: leave at once.
        Console.Out.Flush();
        _exit(0);
        return 0;
    }
}

# Sourced by the window tests: a virtual X display of the given size without a window
# manager, a scratch folder with its own settings folder, and a clean-up of both. Skips
# the test (77) when Xvfb or xdotool is missing.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 77; }
scratch=$(mktemp -d)
xvfb_pid="" korchid_pid=""
cleanup() {
  [ -n "$korchid_pid" ] && kill -TERM "$korchid_pid" 2>/dev/null && wait "$korchid_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
# -noreset: by default the server starts over whenever its last client leaves, and a
# program that connects in that moment is refused (seen on a loaded machine between runs).
start_display() {  # WIDTHxHEIGHT
  Xvfb -displayfd 3 -noreset -screen 0 "$1x24" 3>"$scratch/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { echo "Xvfb gave no display within 30 s"; exit 1; }
  export DISPLAY=":$(cat "$scratch/display")"
}
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null XDG_CONFIG_HOME="$scratch/config"
# The program's window, once it is there (its id on stdout). Waits up to 30 s, for a loaded
# machine; says why on stderr when the program ended first or no window came.
wait_for_window() {
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(timeout 2 xdotool search --name '^K-ORCHID' 2>/dev/null | head -1)
    [ -n "$window" ] && { sleep 1; echo "$window"; return 0; }
    if [ -n "$korchid_pid" ] && ! kill -0 "$korchid_pid" 2>/dev/null; then
      echo "korchid ended before its window came" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "no window within 30 s" >&2
  return 1
}
# Ends the run with a signal or a key and checks the status.
end_with() {  # signal-or-key expected-status
  case "$1" in
    TERM|INT|HUP) kill -"$1" "$korchid_pid" ;;
    *)  # a key: again until it is seen (the intro reads Esc only once its show runs)
      for _ in $(seq 40); do
        xdotool key --window "$window" "$1" 2>/dev/null
        sleep 0.5
        kill -0 "$korchid_pid" 2>/dev/null || break
      done ;;
  esac
  wait "$korchid_pid"
  local status=$?
  korchid_pid=""
  [ "$status" -eq "$2" ] || { echo "ended by $1 with status $status, expected $2"; exit 1; }
}
# The test's end when no window came: what the program said, if anything.
no_window() {
  echo "no window"
  [ -s "$scratch/err" ] && { echo "korchid said:"; cat "$scratch/err"; }
  exit 1
}

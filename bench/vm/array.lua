-- An array filled and summed.
local function work()
  local a = {}
  local s = 0
  local r = 0
  while r < 10 do
    local i = 0
    while i < 20000 do a[i] = i + r; i = i + 1 end
    i = 0
    while i < 20000 do s = s + a[i]; i = i + 1 end
    r = r + 1
  end
  return s
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)

-- The coin game in LOVE: a 640 x 480 window with vertical sync off.
function love.conf(t)
  t.identity = "tessarine-startup-coin"
  t.window.width = 640
  t.window.height = 480
  t.window.vsync = 0
  t.modules.joystick = false
end
